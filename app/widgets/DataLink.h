#pragma once
// A small dataset with the browse/edit/insert states the data-aware edits rely
// on, the data source that edits point at, and the field data link that ties
// one edit to one field.
//
// TDataSet keeps its rows in memory (filled from a query with LoadFromQuery or
// by Append); Post writes the edit buffer into the current row after every
// linked control has written its value (UpdateRecord), and OnBeforePost lets
// the owner store the row in the database (an exception there keeps the row
// in edit mode). Field names match without regard to case.
//
// Example: a configuration row
//   TDataSet ds; ds.LoadFromQuery(query);   // browse, first row current
//   ds.Edit(); ds.SetFieldValue("NFCE_CFOP", 5102); ds.Post();
// Used on the GUI thread only.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlQuery;
class QWidget;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

struct TFieldDef {
    QString Name;
    QMetaType::Type DataType = QMetaType::QString;
    int Size = 0; // characters of a text field
    bool ReadOnly = false;
};

class TDataSet : public QObject
{
    Q_OBJECT
  public:
    explicit TDataSet(QObject* parent = nullptr);

    void SetFields(const QList<TFieldDef>& fields);
    const QList<TFieldDef>& Fields() const { return FFields; }
    // Fields and rows of the query's result (run already); opens the dataset.
    void LoadFromQuery(QSqlQuery& query);

    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::dsInactive; }
    TDataSetState State() const { return FState; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool CanModify() const { return Active() && !FReadOnly; }

    int RecordCount() const { return int(FRows.size()); }
    int RecNo() const { return FCurrent; }
    void MoveTo(int row);
    void First() { MoveTo(0); }
    void Next() { MoveTo(FCurrent + 1); }

    // Puts the current row in edit mode; false when the dataset cannot be
    // modified. Already editing or inserting: true.
    bool Edit();
    // Starts a new, empty row (it becomes a real row at Post).
    void Insert();
    // Asks every linked control for its value, runs OnBeforePost and stores
    // the edit buffer. Exceptions of OnBeforePost leave the state unchanged.
    void Post();
    void Cancel();

    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    const TFieldDef* Field(const QString& name) const;
    QVariant FieldValue(const QString& name) const;
    // Writes into the edit buffer; raises std::runtime_error outside edit or
    // insert mode, or for an unknown or read-only field.
    void SetFieldValue(const QString& name, const QVariant& value);

    std::function<void(TDataSet& dataSet)> OnBeforePost;

  signals:
    // A field changed (its name) or the current row changed (empty name).
    void DataChanged(const QString& fieldName);
    void StateChanged();
    // Post is about to store the row: linked controls write their values now.
    void UpdateRecord();

  private:
    int FieldIndex(const QString& name) const;
    void SetState(TDataSetState state);

    QList<TFieldDef> FFields;
    QList<QVariantList> FRows;
    QVariantList FBuffer;
    int FCurrent = -1;
    TDataSetState FState = TDataSetState::dsInactive;
    bool FReadOnly = false;
};

// What data-aware controls point at; forgets its dataset when it goes away.
class TDataSource : public QObject
{
    Q_OBJECT
  public:
    explicit TDataSource(QObject* parent = nullptr) : QObject(parent) {}
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);

  signals:
    void DataSetChanged();

  private:
    QPointer<TDataSet> FDataSet;
};

// Ties one control to one field of a data source's dataset: it reports data
// changes, puts the dataset in edit mode on request and asks the control for
// its value when the record is posted.
class TFieldDataLink : public QObject
{
    Q_OBJECT
  public:
    explicit TFieldDataLink(QWidget* control);

    QWidget* Control() const { return FControl; }
    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& Value);
    TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
    const TFieldDef* Field() const;
    bool Active() const { return DataSet() && DataSet()->Active(); }
    bool Editing() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool CanModify() const;
    bool IsModified() const { return FModified; }

    // Puts the dataset in edit mode when the field can be modified; true
    // when it is (then) being edited.
    bool Edit();
    void Modified() { FModified = true; }
    // Forgets the control's changes and shows the field's value again.
    void Reset();
    // Writes the control's value into the field when it changed; errors of
    // the write propagate to the caller.
    void UpdateRecord();

    std::function<void()> OnDataChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;

  private:
    void Attach();

    QWidget* FControl;
    QPointer<TDataSource> FDataSource;
    QPointer<TDataSet> FAttached;
    QString FFieldName;
    bool FReadOnly = false;
    bool FModified = false;
    QList<QMetaObject::Connection> FConnections;
};
