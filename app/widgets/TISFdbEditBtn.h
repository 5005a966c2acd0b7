#pragma once
// The button edit bound to a field of a dataset: it shows the field's value,
// puts the dataset in edit mode when the user types, and writes the value
// back when the focus leaves. A write that fails keeps the focus in the edit
// and shows why.

#include "DataLink.h"
#include "TISFEditBtn.h"

class TISFdbEditBtn : public TISFEditBtn
{
    Q_OBJECT
  public:
    explicit TISFdbEditBtn(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    QString DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const QString& Value);
    bool ReadOnly() const override { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) override;
    bool ClearOnInsert() const { return FClearOnInsert; }
    void SetClearOnInsert(bool Value) { FClearOnInsert = Value; }
    TFieldDataLink* DataLink() const { return FDataLink; }

    // Asks the link to put the dataset in edit mode; true when the field may
    // be edited.
    virtual bool BeginFieldEdit();
    // A MaxLength taken from the linked text field is dropped before the
    // field changes.
    void ResetFieldMaxLength();

  protected:
    bool KeyPressChar(QChar& Key, Qt::KeyboardModifiers modifiers, bool keypad) override;
    void keyPressEvent(QKeyEvent* event) override;
    void Change() override;
    bool BeforePaste() override;
    bool BeforeCutOrUndo() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void DataChange();
    void UpdateData();
    void ActiveChange();
    bool FieldAcceptsChar(QChar c) const;
    bool Inserting() const;

    TFieldDataLink* FDataLink;
    bool FClearOnInsert = false;
    TDataSetState FLastState = TDataSetState::dsInactive;
    bool FShowing = false;
};
