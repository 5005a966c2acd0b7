/*
 * Keeps rows in memory with one current row and one edit buffer, and tells bound controls when to
 * refresh. A TDataSet moves between inactive, browse, edit and insert; changes go into the buffer
 * and reach the rows only in Post. A TFieldDataLink follows its data source to the current data
 * set and listens to its signals. On the way back, Post emits UpdateRecord, and each link with a
 * pending change calls OnUpdateData before the buffer is stored.
 */
#include "DataLink.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>

#include <stdexcept>

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

void TDataSet::SetFields(const QList<TFieldDef>& fields)
{
    // Closing first tells listeners while the old fields are still in place. The set stays closed,
    // with no rows, until Open.
    Close();
    FFields = fields;
    FRows.clear();
}

void TDataSet::LoadFromQuery(QSqlQuery& query)
{
    Close();
    FFields.clear();
    FRows.clear();
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        // A driver may report an unknown length as -1; it is kept as 0.
        FFields.append(TFieldDef{f.name(), QMetaType::Type(f.metaType().id()),
                                 f.length() > 0 ? f.length() : 0, f.isReadOnly()});
    }
    // next() moves before it reads, so a query just executed yields all its rows, while one
    // already advanced yields only those that remain.
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        FRows.append(row);
    }
    Open();
}

void TDataSet::Open()
{
    if (Active())
        return;
    // Set before the state changes, so a listener to StateChanged already sees the right row; -1
    // stands for no row.
    FCurrent = FRows.isEmpty() ? -1 : 0;
    SetState(TDataSetState::dsBrowse);
    emit DataChanged(QString());
}

// An edit in progress is dropped, not posted. The rows stay, so Open shows them again from the
// first.
void TDataSet::Close()
{
    if (!Active())
        return;
    FCurrent = -1;
    FBuffer.clear();
    SetState(TDataSetState::dsInactive);
}

void TDataSet::SetState(TDataSetState state)
{
    if (state == FState)
        return;
    FState = state;
    emit StateChanged();
}

void TDataSet::MoveTo(int row)
{
    if (!Active() || FRows.isEmpty())
        return;
    // Posting first keeps a pending edit and makes a just-inserted row count in the clamp: with 3
    // rows, 7 goes to row 2 and -1 to row 0.
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Post();
    FCurrent = std::clamp(row, 0, int(FRows.size()) - 1);
    emit DataChanged(QString());
}

bool TDataSet::Edit()
{
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return true;
    if (!CanModify())
        return false;
    // An empty set has no row to copy, so editing it starts an insert.
    if (FCurrent < 0) {
        Insert();
        return true;
    }
    // The row itself stays as it was until Post, so Cancel only has to drop this copy.
    FBuffer = FRows[FCurrent];
    SetState(TDataSetState::dsEdit);
    return true;
}

void TDataSet::Insert()
{
    if (!CanModify())
        throw std::runtime_error("Não é possível modificar um conjunto de dados somente leitura");
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Post();
    FBuffer = QVariantList();
    // One typed null per field, so the buffer has the same indexes as FFields. FCurrent is left
    // alone, which is how Cancel returns to the earlier row.
    for (const auto& f : FFields)
        FBuffer.append(QVariant(QMetaType(f.DataType)));
    SetState(TDataSetState::dsInsert);
    emit DataChanged(QString());
}

void TDataSet::Post()
{
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    // Links deliver their values while the state still allows SetFieldValue, and OnBeforePost then
    // sees the complete record. If OnBeforePost throws, the buffer and the state stay, and the
    // user can go on editing.
    emit UpdateRecord();
    if (OnBeforePost)
        OnBeforePost(*this);
    if (FState == TDataSetState::dsInsert) {
        FRows.append(FBuffer);
        FCurrent = int(FRows.size()) - 1;
    } else {
        FRows[FCurrent] = FBuffer;
    }
    FBuffer.clear();
    SetState(TDataSetState::dsBrowse);
}

void TDataSet::Cancel()
{
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    FBuffer.clear();
    SetState(TDataSetState::dsBrowse);
    emit DataChanged(QString());
}

int TDataSet::FieldIndex(const QString& name) const
{
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const TFieldDef* TDataSet::Field(const QString& name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : &FFields[i];
}

QVariant TDataSet::FieldValue(const QString& name) const
{
    // An unknown field or a closed set gives an invalid QVariant here, where SetFieldValue throws.
    const int i = FieldIndex(name);
    if (i < 0 || !Active())
        return QVariant();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return FBuffer.value(i);
    return FCurrent < 0 ? QVariant() : FRows[FCurrent].value(i);
}

void TDataSet::SetFieldValue(const QString& name, const QVariant& value)
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw std::runtime_error("Campo '" + name.toStdString() + "' não encontrado");
    if (FFields[i].ReadOnly)
        throw std::runtime_error("Campo '" + name.toStdString() + "' não pode ser modificado");
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        throw std::runtime_error("Conjunto de dados não está em modo de edição ou inserção");
    // Works on a copy, so a failed conversion leaves the buffer as it was. For an integer field
    // "12" is stored as the number 12 and "abc" throws; null passes for every type.
    QVariant v = value;
    if (!v.isNull() && !v.convert(QMetaType(FFields[i].DataType)))
        throw std::runtime_error("'" + value.toString().toStdString() +
                                 "' não é um valor válido para o campo '" + name.toStdString() + "'");
    FBuffer[i] = v;
    // Naming the field refreshes only the links bound to it; an empty name means the whole record.
    emit DataChanged(FFields[i].Name);
}

void TDataSource::SetDataSet(TDataSet* Value)
{
    FDataSet = Value;
    emit DataSetChanged();
}

// ---------------------------------------------------------------- field link

TFieldDataLink::TFieldDataLink(QWidget* control) : QObject(control), FControl(control) {}

void TFieldDataLink::SetDataSource(TDataSource* Value)
{
    // Without this the link would go on reacting to the old source.
    if (FDataSource)
        disconnect(FDataSource, nullptr, this, nullptr);
    FDataSource = Value;
    if (FDataSource) {
        connect(FDataSource, &TDataSource::DataSetChanged, this, &TFieldDataLink::Attach);
        connect(FDataSource, &QObject::destroyed, this, [this] {
            FDataSource = nullptr;
            Attach();
        });
    }
    Attach();
}

void TFieldDataLink::SetFieldName(const QString& Value)
{
    FFieldName = Value;
    // A pending change belonged to the previous field and must not be written to the new one.
    FModified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::Attach()
{
    // Old connections go first, so attaching again to the same data set does not make each signal
    // arrive twice.
    for (const auto& c : FConnections)
        disconnect(c);
    FConnections.clear();
    FAttached = DataSet();
    if (FAttached) {
        FConnections << connect(FAttached, &TDataSet::DataChanged, this, [this](const QString& field) {
            if (field.isEmpty() || field.compare(FFieldName, Qt::CaseInsensitive) == 0) {
                // A change to the whole record discards what the control had pending; a change to
                // this field alone keeps the flag.
                if (field.isEmpty())
                    FModified = false;
                if (OnDataChange)
                    OnDataChange();
            }
        });
        FConnections << connect(FAttached, &TDataSet::StateChanged, this, [this] {
            if (!FAttached->Active() && OnActiveChange)
                OnActiveChange();
            else if (FAttached->State() == TDataSetState::dsBrowse)
                FModified = false;
        });
        FConnections << connect(FAttached, &TDataSet::UpdateRecord, this, [this] { UpdateRecord(); });
        FConnections << connect(FAttached, &QObject::destroyed, this, [this] {
            if (OnActiveChange)
                OnActiveChange();
        });
    }
    // Called with or without a data set, so a control that lost its own can clear what it shows.
    if (OnActiveChange)
        OnActiveChange();
    if (OnDataChange)
        OnDataChange();
}

const TFieldDef* TFieldDataLink::Field() const
{
    return DataSet() ? DataSet()->Field(FFieldName) : nullptr;
}

bool TFieldDataLink::Editing() const
{
    return DataSet() &&
           (DataSet()->State() == TDataSetState::dsEdit || DataSet()->State() == TDataSetState::dsInsert);
}

bool TFieldDataLink::CanModify() const
{
    const TFieldDef* f = Field();
    // A field found means there is a data set, so the last test may dereference it.
    return !FReadOnly && f && !f->ReadOnly && DataSet()->CanModify();
}

bool TFieldDataLink::Edit()
{
    if (CanModify())
        DataSet()->Edit();
    return Editing();
}

void TFieldDataLink::Reset()
{
    // Cleared before the callback, so the control reloads with nothing pending.
    FModified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::UpdateRecord()
{
    if (!FModified)
        return;
    if (OnUpdateData)
        OnUpdateData();
    // Cleared only after OnUpdateData returns; if that throws, the change is still pending for the
    // next Post.
    FModified = false;
}
