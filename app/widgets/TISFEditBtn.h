#pragma once
// The typed edit with a small push button inside its right edge. The button,
// or F4, raises OnClickBtn. TEditButton is the container of the button; the
// owning edit gives it the click handler.

#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "TISFEdit.h"

enum class TButtonStyle { bsButton, bsDropDown };

class TISFSpeedButton : public QToolButton
{
    Q_OBJECT
  public:
    explicit TISFSpeedButton(QWidget* parent);
    bool Etched() const { return FEtched; }
    void SetEtched(bool Value);
    bool Focused() const { return FFocused; }
    void SetFocused(bool Value);
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle Value);
    bool Hot() const { return FHot; }
    // Grey caption: the owning edit is disabled or read-only.
    void SetGreyed(bool Value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    bool FEtched = false;
    bool FFocused = false;
    bool FHot = false;
    bool FGreyed = false;
    TButtonStyle FStyle = TButtonStyle::bsButton;
};

class TEditButton : public QWidget
{
    Q_OBJECT
  public:
    explicit TEditButton(QWidget* parent);

    TISFSpeedButton* Button() const { return FButton; }
    QIcon Glyph() const { return FButton->icon(); }
    void SetGlyph(const QIcon& Value) { FButton->setIcon(Value); }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value) { FNumGlyphs = Value; }
    QString ButtonCaption() const { return FButton->text(); }
    void SetButtonCaption(const QString& Value) { FButton->setText(Value); }
    int ButtonWidth() const { return width(); }
    void SetButtonWidth(int Value);
    QWidget* FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget* Value) { FFocusControl = Value; }

    // Runs on the left button's release over the button, before the focus
    // goes to FocusControl.
    std::function<void()> OnClick;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ButtonReleased();

    TISFSpeedButton* FButton;
    QPointer<QWidget> FFocusControl;
    int FNumGlyphs = 1;
};

class TISFEditBtn : public TISFEdit
{
    Q_OBJECT
  public:
    explicit TISFEditBtn(QWidget* parent = nullptr);

    TEditButton* Button() const { return FButton; }
    TButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TButtonStyle Value);
    int ButtonWidth() const { return FButton ? FButton->ButtonWidth() : 17; }
    void SetButtonWidth(int Value);
    QString ButtonHint() const { return FButtonHint; }
    void SetButtonHint(const QString& Value);
    QString ButtonCaption() const { return FButton->ButtonCaption(); }
    void SetButtonCaption(const QString& Value) { FButton->SetButtonCaption(Value); }
    QIcon Glyph() const { return FButton->Glyph(); }
    void SetGlyph(const QIcon& Value) { FButton->SetGlyph(Value); }
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
    bool Etched() const { return FButton->Button()->Etched(); }
    void SetEtched(bool Value) { FButton->Button()->SetEtched(Value); }
    virtual bool ReadOnly() const { return isReadOnly(); }
    virtual void SetReadOnly(bool Value);

    // The smallest height that shows the font: its height plus a quarter of
    // the smaller of it and the application font's height.
    int MinEditHeight() const;
    void SetEditRect();
    void PlaceButton();

    virtual void DoClickBtn();
    int EditVersion() const override { return TISFEdit::EditVersion(); }

    TNotifyEvent OnClickBtn;

  protected:
    bool EditorAccepts() const override { return FEditorEnabled; }
    int RightIndent() const override { return FRightIndent; }
    void UpdateButtonEnabled();
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    TEditButton* FButton;
    TButtonStyle FButtonStyle = TButtonStyle::bsButton;
    QString FButtonHint;
    bool FEditorEnabled = true;
    int FRightIndent = 18;
};
