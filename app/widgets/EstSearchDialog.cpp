/*
 * Runs a configurable search dialog: criteria lines become a parameterised WHERE condition, the
 * query runs, and the row picked in the grid is returned as text fields. BuildWhere turns the
 * lines into SQL text plus positional values, RunSearch puts the text into the count and search
 * queries, and TEstSearchQuery opens them and exposes the rows through a filtering proxy. Grid row
 * numbers are proxy rows throughout, which Record maps back to the query's rows. The criteria and
 * presets live in the dialog's setup and line list; they are restored from an INI file in the
 * constructor and written back when the dialog closes.
 */
#include "EstSearchDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "ISFEditRules.h"
#include "PathMap.h"

TEstSearchDialogDefaultSet AllSearchDialogDefaults()
{
    // Walks the enum by number, so the values must stay contiguous from 0 and
    // ddClearValueOnFieldChange must stay the last one; a value added after it would be left out
    // of the set.
    TEstSearchDialogDefaultSet all;
    for (int i = 0; i <= int(TEstSearchDialogDefault::ddClearValueOnFieldChange); ++i)
        all.insert(TEstSearchDialogDefault(i));
    return all;
}

QString SearchSettingsFile()
{
    return QString::fromStdString(platform::PdvRoot()) + QStringLiteral("/registry.ini");
}

QString SearchSettingsGroup(const QString& registryPath)
{
    // QSettings separates nested groups with a forward slash, so a registry-style path such as
    // Software\App\Search becomes the group Software/App/Search.
    QString g = registryPath;
    g.replace(u'\\', u'/');
    return g;
}

namespace
{

// Indexed by the number of TEstSearchComparison: the combo index is cast straight to the enum and
// back, and the same number goes into the settings file. Reordering the texts changes what a
// stored or selected comparison means.
const char* const ComparisonNames[] = {"Igual a",          "Diferente de", "Maior que",
                                       "Maior ou igual a", "Menor que",    "Menor ou igual a",
                                       "Contém",           "Começa com",   "Termina com"};
// Covers only the first six comparisons, up to scLessOrEqual. The three text matches after them
// have no operator here and are built as LIKE terms in BuildWhere, which must test the range
// before indexing.
const char* const ComparisonSql[] = {"=", "<>", ">", ">=", "<", "<="};

// These formats both display values and parse what the user typed, so they have to agree with the
// input masks set in RebuildValueEditor. Changing one side alone makes BuildWhere reject the dates
// and times entered.
const QString DateFormat = QStringLiteral("dd/MM/yyyy");
const QString DateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

bool DateTimeWithTime(const TEstSearchSetup& setup)
{
    // Looks for an hour part in the compare format, in either letter case. The answer selects the
    // input mask of a date-time field and also how BuildWhere parses and compares it, so both
    // places must ask here.
    return setup.CompareFormatDateTime.contains(QLatin1String("HH"), Qt::CaseInsensitive);
}

// Rows of the search query as the filter event accepts them.
class FilterProxy : public QSortFilterProxyModel
{
  public:
    // The query is both the Qt parent, which deletes the proxy, and the source of the filter
    // settings. Only the pointers are stored here, which matters because the query is still being
    // constructed at this point.
    FilterProxy(TEstSearchQuery* query, QSqlQueryModel* model)
        : QSortFilterProxyModel(query), FQuery(query), FModel(model)
    {
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        if (!FQuery->Filtered || !FQuery->OnFilterRecord)
            return true;
        // Starts as true, so a handler that leaves the flag alone keeps the row. The handler
        // receives the source record, because the row number given to this method is a source row
        // and not a proxy row.
        bool accept = true;
        FQuery->OnFilterRecord(FModel->record(row), accept);
        return accept;
    }

  private:
    TEstSearchQuery* FQuery;
    QSqlQueryModel* FModel;
};

// Numbers by their display mask ("###,##0.00"), dates the Brazilian way.
class FormatDelegate : public QStyledItemDelegate
{
  public:
    FormatDelegate(const QString& mask, QObject* parent) : QStyledItemDelegate(parent), FMask(mask) {}

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // Checked before the type switch because a null value still carries its column type;
        // without this a null number would be shown as 0.
        if (value.isNull())
            return QString();
        switch (value.metaType().id()) {
        case QMetaType::QDate:
            return value.toDate().toString(DateFormat);
        case QMetaType::QDateTime:
            return value.toDateTime().toString(DateTimeFormat);
        case QMetaType::QTime:
            return value.toTime().toString(TimeFormat);
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
            if (!FMask.isEmpty()) {
                // The decimals are the characters after the point: "###,##0.00" has 10 characters
                // with the point at index 7, so 10 - 7 - 1 = 2. A mask without a point gives 0
                // decimals. A comma anywhere in the mask switches on digit grouping; the number of
                // # signs has no effect.
                const int dot = FMask.indexOf(u'.');
                const int decimals = dot < 0 ? 0 : int(FMask.size()) - dot - 1;
                return FMask.contains(u',') ? isf::FormatGrouped(value.toDouble(), decimals)
                                            : isf::FormatFixed(value.toDouble(), decimals);
            }
            // Without a mask, floating-point values go through the general format, while integers
            // keep their plain digits.
            if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
                return isf::FormatGeneral(value.toDouble());
            return value.toString();
        default:
            return QStyledItemDelegate::displayText(value, locale);
        }
    }

  private:
    QString FMask;
};

// Converts a value to the text handed back to the caller. It differs from the grid's delegate:
// display masks are not applied, and a date-time at exactly midnight loses its time part.
QString ResultText(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(DateFormat);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of 00:00:00 is taken as a date without a time, so only the day is returned;
        // 13:30:00 keeps the full date and time.
        return dt.time() == QTime(0, 0) ? dt.toString(DateFormat) : dt.toString(DateTimeFormat);
    }
    case QMetaType::QTime:
        return v.toTime().toString(TimeFormat);
    case QMetaType::Double:
    case QMetaType::Float:
        return isf::FormatGeneral(v.toDouble());
    default:
        return v.toString();
    }
}

// Makes the user's text literal inside a LIKE pattern that uses the backslash as its escape
// character. For example, 50%_A becomes 50\%\_A, so the percent sign and underscore match only
// themselves.
QString EscapeLike(QString v)
{
    // The backslash must be doubled first; done last, it would also double the backslashes that
    // the next two replacements add.
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'%', QStringLiteral("\\%"));
    v.replace(u'_', QStringLiteral("\\_"));
    return v;
}

} // namespace

// ---------------------------------------------------------------- query

TEstSearchQuery::TEstSearchQuery(QObject* parent)
    : QObject(parent), FModel(new QSqlQueryModel(this)), FProxy(new FilterProxy(this, FModel))
{
    FProxy->setSourceModel(FModel);
}

TEstSearchQuery::~TEstSearchQuery() = default;

QSqlDatabase TEstSearchQuery::Connection() const
{
    // Only the connection's name is kept and the handle is looked up on demand, so no copy of the
    // connection stays in this object. The false argument keeps the lookup from opening a closed
    // connection. With no name set, an invalid QSqlDatabase is returned.
    return FConnectionName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(FConnectionName, false);
}

void TEstSearchQuery::SetConnection(const QSqlDatabase& db)
{
    // The rows are dropped before the connection changes, so rows of the old connection are never
    // shown under the new one.
    Close();
    FConnectionName = db.connectionName();
}

bool TEstSearchQuery::HasConnection() const
{
    // Having a name is not enough: the connection may have been removed from Qt's list since
    // SetConnection.
    return !FConnectionName.isEmpty() && QSqlDatabase::contains(FConnectionName);
}

void TEstSearchQuery::SetSQL(const QString& sql)
{
    // New text invalidates the loaded rows, so the query has to be opened again afterwards.
    // RunSearch relies on this order: SetSQL first, then Open.
    Close();
    FSQL = sql;
}

// Runs the SQL with the values bound by position, so params must follow the order of the ? marks
// in the text. A failed prepare or exec raises EEstSearchDialogException with the driver's text
// and leaves the query closed; AfterOpen then does not run.
void TEstSearchQuery::Open(const QVariantList& params)
{
    Close();
    if (BeforeOpen)
        BeforeOpen();
    QSqlQuery q(Connection());
    if (!q.prepare(FSQL))
        throw EEstSearchDialogException(q.lastError().text());
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw EEstSearchDialogException(q.lastError().text());
    FModel->setQuery(std::move(q));
    // QSqlQueryModel loads rows in batches when the driver cannot report the result size. Fetching
    // to the end here makes RecordCount the true total instead of the size of the first batch, at
    // the price of holding the whole result in memory.
    while (FModel->canFetchMore())
        FModel->fetchMore();
    // Makes the proxy ask the filter event again for the new rows before the query counts as
    // active.
    FProxy->invalidate();
    FActive = true;
    if (AfterOpen)
        AfterOpen();
}

void TEstSearchQuery::Close()
{
    if (!FActive)
        return;
    FModel->clear();
    FActive = false;
}

int TEstSearchQuery::RecordCount() const
{
    // Counts the rows left after filtering, the same numbering that Record and the grid use.
    return FProxy->rowCount();
}

QSqlRecord TEstSearchQuery::Record(int row) const
{
    // Takes a proxy row. With source rows 0 to 3 and row 1 filtered out, proxy row 1 is source row
    // 2; reading the model directly would return the wrong record.
    return FModel->record(FProxy->mapToSource(FProxy->index(row, 0)).row());
}

QSqlRecord TEstSearchQuery::Columns() const
{
    // The record without a row number carries the field names and types, so it can be used even
    // when the result has no rows.
    return FModel->record();
}

QVariant TEstSearchQuery::FirstValue() const
{
    // Reads the source model directly, so the filter event has no influence. It is meant for
    // single-value results such as a row count; an empty result gives an invalid QVariant, which
    // converts to 0.
    return FModel->rowCount() > 0 ? FModel->record(0).value(0) : QVariant();
}

// ---------------------------------------------------------------- dialog

TFrmEstSearchDialog::TFrmEstSearchDialog(QWidget* owner, const TEstSearchSetup& setup)
    : QDialog(owner), FSetup(setup)
{
    setWindowTitle(FSetup.DialogCaption);
    resize(FSetup.DialogWidth > 0 ? FSetup.DialogWidth : 640,
           FSetup.DialogHeight > 0 ? FSetup.DialogHeight : 420);
    // The maximum is raised to at least 1 first, because std::clamp needs its upper bound to be no
    // lower than its lower one. A maximum of 0 with a count of 5 ends as 1 and 1, so the dialog
    // starts with one line.
    FSetup.MaxCriteria = std::max(1, FSetup.MaxCriteria);
    FSetup.CriteriaCount = std::clamp(FSetup.CriteriaCount, 1, FSetup.MaxCriteria);

    auto* layout = new QVBoxLayout(this);
    if (FSetup.ShowPresets) {
        auto* presetRow = new QHBoxLayout;
        presetRow->addWidget(new QLabel(QStringLiteral("Pesquisas prontas:"), this));
        FPresetCombo = new QComboBox(this);
        FPresetCombo->setObjectName(QStringLiteral("Presets"));
        presetRow->addWidget(FPresetCombo, 1);
        if (FSetup.ShowPresetsCustomization) {
            auto* customize = new QPushButton(QStringLiteral("Personalizar..."), this);
            connect(customize, &QPushButton::clicked, this, [this] {
                TFrmEstSearchDialogPresetCustomize form(this);
                form.exec();
            });
            presetRow->addWidget(customize);
        }
        layout->addLayout(presetRow);
        // Entry 0 of the combo is blank, so preset i sits at entry i + 1. Choosing the blank entry
        // passes -1, which ApplyPreset ignores. The activated signal fires only for user choices,
        // so the setCurrentIndex call in ApplyPreset does not start it again.
        connect(FPresetCombo, qOverload<int>(&QComboBox::activated), this,
                [this](int i) { ApplyPreset(i - 1); });
    }
    FLinesLayout = new QVBoxLayout;
    layout->addLayout(FLinesLayout);

    auto* buttons = new QHBoxLayout;
    auto* more = new QPushButton(QStringLiteral("+ Critério"), this);
    auto* less = new QPushButton(QStringLiteral("- Critério"), this);
    auto* search = new QPushButton(QStringLiteral("&Pesquisar"), this);
    search->setObjectName(QStringLiteral("Pesquisar"));
    connect(more, &QPushButton::clicked, this, &TFrmEstSearchDialog::AddCriteriaLine);
    connect(less, &QPushButton::clicked, this, &TFrmEstSearchDialog::RemoveCriteriaLine);
    connect(search, &QPushButton::clicked, this, [this] { RunSearch(); });
    buttons->addWidget(more);
    buttons->addWidget(less);
    buttons->addStretch();
    buttons->addWidget(search);
    layout->addLayout(buttons);

    FGrid = new QTableView(this);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    connect(FGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { ChooseRow(i.row()); });
    layout->addWidget(FGrid, 1);

    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("Status"));
    layout->addWidget(FStatus);

    auto* box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        // OK needs a current grid row; without one the click does nothing and the dialog stays
        // open.
        const QModelIndex i = FGrid->currentIndex();
        if (i.isValid())
            ChooseRow(i.row());
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    if (FSetup.ShowHint) {
        more->setToolTip(QStringLiteral("Acrescenta uma linha de critério"));
        less->setToolTip(QStringLiteral("Retira a última linha de critério"));
        search->setToolTip(QStringLiteral("Pesquisa com os critérios informados"));
    }

    // The order from here on matters. The lines must exist before stored criteria fill them, the
    // stored presets must be loaded before the combo lists them, and the start preset comes last
    // so that it wins over the last search.
    for (int i = 0; i < FSetup.CriteriaCount; ++i)
        AddCriteriaLine();
    LoadLastSearch();
    if (FPresetCombo) {
        FPresetCombo->addItem(QString());
        for (const auto& p : FSetup.Presets)
            FPresetCombo->addItem(p.Name);
    }
    if (FSetup.StartPreset >= 0 && FSetup.StartPreset < FSetup.Presets.size())
        ApplyPreset(FSetup.StartPreset);
}

TFrmEstSearchDialog::~TFrmEstSearchDialog() = default;

QList<const TEstSearchDialogField*> TFrmEstSearchDialog::SearchFields() const
{
    // Returns pointers into the setup's field list, so they are valid only while that list is left
    // unchanged. Fields not marked for searching can still appear as grid columns.
    QList<const TEstSearchDialogField*> fields;
    for (const auto& f : FSetup.Fields)
        if (f.Search)
            fields << &f;
    return fields;
}

const TEstSearchDialogField* TFrmEstSearchDialog::FieldByName(const QString& name) const
{
    // Ignores case, since the column names reported by a database may differ in case from the
    // names in the setup. An unknown name gives null, which the callers test for.
    for (const auto& f : FSetup.Fields)
        if (f.FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

void TFrmEstSearchDialog::AddCriteriaLine()
{
    // At the limit the call does nothing; SetCriterion checks the size again afterwards for this
    // reason.
    if (FLines.size() >= FSetup.MaxCriteria)
        return;
    Line line;
    line.Row = new QWidget(this);
    auto* row = new QHBoxLayout(line.Row);
    row->setContentsMargins(0, 0, 0, 0);
    line.Operator = new QComboBox(line.Row);
    line.Operator->addItems({QStringLiteral("E"), QStringLiteral("OU")});
    // The first line has nothing before it to be joined to, so its AND/OR choice is hidden.
    line.Operator->setVisible(!FLines.isEmpty());
    line.Field = new QComboBox(line.Row);
    // The combo shows the label but carries the field name as item data; the rest of the dialog
    // identifies the field by that data, so labels may repeat or change.
    for (const auto* f : SearchFields())
        line.Field->addItem(f->DisplayLabel.isEmpty() ? f->FieldName : f->DisplayLabel, f->FieldName);
    line.Comparison = new QComboBox(line.Row);
    for (const char* name : ComparisonNames)
        line.Comparison->addItem(QString::fromUtf8(name));
    line.Value = new QLineEdit(line.Row);
    row->addWidget(line.Operator);
    row->addWidget(line.Field);
    row->addWidget(line.Comparison);
    row->addWidget(line.Value, 1);
    FLinesLayout->addWidget(line.Row);
    FLines.append(line);
    // The handler captures the index and not a reference, because appending to FLines may move its
    // elements. The index stays right since lines are removed only from the end. Connecting after
    // the combo is filled and the line appended keeps FieldChanged from running before
    // FLines[index] exists.
    const int index = int(FLines.size()) - 1;
    connect(line.Field, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, index] { FieldChanged(index); });
    FieldChanged(index);
}

void TFrmEstSearchDialog::RemoveCriteriaLine()
{
    // One line is kept at all times. Deleting the row widget also deletes its child editors and
    // their connections.
    if (FLines.size() <= 1)
        return;
    delete FLines.takeLast().Row;
}

// Applies the chosen field to its line: default comparison first, then a fresh value editor, then
// the owner's hook, which therefore sees the finished controls and may adjust them. It overwrites
// the comparison, so anything that sets both must set the field first.
void TFrmEstSearchDialog::FieldChanged(int index)
{
    Line& line = FLines[index];
    const TEstSearchDialogField* f = FieldByName(line.Field->currentData().toString());
    if (f)
        line.Comparison->setCurrentIndex(int(f->DefaultComparison));
    RebuildValueEditor(index);
    if (OnInitControls && f)
        OnInitControls({f, line.Field, TEstSearchComparison(line.Comparison->currentIndex()), line.Comparison,
                        line.Value, index > 0, line.Operator});
}

void TFrmEstSearchDialog::RebuildValueEditor(int index)
{
    Line& line = FLines[index];
    auto* edit = static_cast<QLineEdit*>(line.Value);
    const TEstSearchDialogField* f = FieldByName(line.Field->currentData().toString());
    // The text is read before the mask is touched and put back at the end, where the new mask
    // filters it: letters kept from a text field do not fit into a date mask.
    const QString kept = FSetup.ClearValueOnFieldChange ? QString() : edit->text();
    // The old mask goes before the clear, so that the new field starts from an unmasked, empty
    // editor. Field types without a case below stay unmasked.
    edit->setInputMask(QString());
    edit->clear();
    if (f) {
        switch (f->FieldType) {
        case TEstFieldType::eftDate:
            edit->setInputMask(QStringLiteral("99/99/9999;_"));
            break;
        case TEstFieldType::eftDateTime:
            edit->setInputMask(DateTimeWithTime(FSetup) ? QStringLiteral("99/99/9999 99:99:99;_")
                                                        : QStringLiteral("99/99/9999;_"));
            break;
        case TEstFieldType::eftTime:
            edit->setInputMask(QStringLiteral("99:99:99;_"));
            break;
        default:
            break;
        }
        // Two characters are added as room for the frame: a display width of 10 asks for at least
        // 12 average characters.
        if (f->DisplayWidth > 0)
            edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (f->DisplayWidth + 2));
    }
    edit->setText(kept);
}

QString TFrmEstSearchDialog::ValueText(const Line& line) const
{
    const auto* edit = static_cast<const QLineEdit*>(line.Value);
    QString t = edit->text();
    // A masked editor left blank reads as its separators only.
    QString probe = t;
    probe.remove(u'/').remove(u':').remove(u'_');
    return probe.trimmed().isEmpty() ? QString() : t.trimmed();
}

void TFrmEstSearchDialog::SetValueText(Line& line, const QString& text)
{
    static_cast<QLineEdit*>(line.Value)->setText(text);
}

// Fills one line from a stored or preset criterion, adding lines as needed up to MaxCriteria;
// criteria beyond that limit are dropped. An unknown field name leaves the line's current field
// selected.
void TFrmEstSearchDialog::SetCriterion(int index, const TEstSearchCriterion& c)
{
    while (index >= FLines.size() && FLines.size() < FSetup.MaxCriteria)
        AddCriteriaLine();
    if (index >= FLines.size())
        return;
    Line& line = FLines[index];
    // Matches the stored name as a whole string without regard to case, in line with FieldByName.
    const int f = line.Field->findData(c.FieldName, Qt::UserRole, Qt::MatchFixedString);
    if (f >= 0)
        line.Field->setCurrentIndex(f);
    // Comparison and value come after the field, because changing the field runs FieldChanged,
    // which resets the comparison to the field's default and rebuilds the editor. In the other
    // order both would be lost.
    line.Comparison->setCurrentIndex(int(c.Comparison));
    line.Operator->setCurrentIndex(c.OrOperator ? 1 : 0);
    SetValueText(line, c.Value);
}

TEstSearchCriterion TFrmEstSearchDialog::Criterion(int index) const
{
    const Line& line = FLines.at(index);
    return {line.Field->currentData().toString(), TEstSearchComparison(line.Comparison->currentIndex()),
            ValueText(line), line.Operator->currentIndex() == 1};
}

void TFrmEstSearchDialog::ApplyPreset(int index)
{
    if (index < 0 || index >= FSetup.Presets.size())
        return;
    const TEstSearchPreset& preset = FSetup.Presets[index];
    // Surplus lines go first, but one always remains: with 4 lines and a preset of 2 criteria, 2
    // are removed. Missing lines are added by SetCriterion.
    while (FLines.size() > std::max<qsizetype>(1, preset.Criteria.size()))
        RemoveCriteriaLine();
    // Old values are emptied up front, since a field change may otherwise carry the previous text
    // into the preset's line.
    for (int i = 0; i < FLines.size(); ++i)
        SetValueText(FLines[i], QString());
    for (int i = 0; i < preset.Criteria.size(); ++i)
        SetCriterion(i, preset.Criteria[i]);
    if (FPresetCombo)
        FPresetCombo->setCurrentIndex(index + 1);
}

void TFrmEstSearchDialog::SavePreset(const QString& name)
{
    TEstSearchPreset preset{name, {}};
    for (int i = 0; i < FLines.size(); ++i)
        preset.Criteria << Criterion(i);
    // An existing preset with exactly this name, case included, is replaced in place, so its
    // position and its combo entry stay valid. A new name is appended to both lists, which keeps
    // the combo one entry ahead of the preset list.
    for (auto& p : FSetup.Presets)
        if (p.Name == name) {
            p = preset;
            return;
        }
    FSetup.Presets << preset;
    if (FPresetCombo)
        FPresetCombo->addItem(name);
}

void TFrmEstSearchDialog::DeletePreset(int index)
{
    // Also covers -1, the row a list reports when nothing is selected.
    if (index < 0 || index >= FSetup.Presets.size())
        return;
    FSetup.Presets.removeAt(index);
    if (FPresetCombo)
        FPresetCombo->removeItem(index + 1);
}

// Builds the condition line by line. Values travel in Params and only placeholders enter the text,
// with each value appended together with its term so that the nth ? matches the nth parameter. A
// name line "contains" SILVA and an OR line on a code equal to 5 give (NAME LIKE ? ESCAPE '\' OR
// CODE = ?) with %SILVA% and 5. Invalid input raises an exception, which RunSearch shows.
TEstWhere TFrmEstSearchDialog::BuildWhere() const
{
    TEstWhere where;
    QStringList parts;
    for (int i = 0; i < FLines.size(); ++i) {
        const TEstSearchCriterion c = Criterion(i);
        const TEstSearchDialogField* f = FieldByName(c.FieldName);
        if (!f)
            continue;
        // WhereSyntax lets a field be searched through another expression, such as a
        // table-qualified column, while the field name still identifies the result column.
        QString expr = f->WhereSyntax.isEmpty() ? f->FieldName : f->WhereSyntax;
        const QString label = f->DisplayLabel.isEmpty() ? f->FieldName : f->DisplayLabel;
        QString term;
        if (c.Value.isEmpty()) {
            // A blank value is skipped when the field says so, or when the field leaves it to the
            // setup and the setup ignores blanks. Otherwise eoIsNull tests for NULL whatever
            // comparison is chosen, and the remaining cases go on with the empty text, which a
            // string field accepts and a number or date rejects.
            const bool ignore =
                f->EmptyOperation == TEstEmptyOperation::eoIgnore ||
                (f->EmptyOperation == TEstEmptyOperation::eoDefault && FSetup.IgnoreEmptyValues);
            if (ignore)
                continue;
            if (f->EmptyOperation == TEstEmptyOperation::eoIsNull) {
                term = expr + QStringLiteral(" IS NULL");
                // The connector depends on the terms already built, not on the line number: if the
                // first line is skipped, the second starts the condition and its AND/OR is
                // dropped.
                parts << (parts.isEmpty()
                              ? term
                              : (c.OrOperator ? QStringLiteral("OR ") : QStringLiteral("AND ")) + term);
                continue;
            }
        }
        auto invalid = [&] {
            return EEstSearchDialogException(
                QStringLiteral("Valor inválido para %1: %2").arg(label, c.Value));
        };
        QVariant value;
        switch (f->FieldType) {
        case TEstFieldType::eftString: {
            QString v = c.Value;
            if (f->SearchCase == TEstSearchCase::scUpper) {
                const QString tpl =
                    FSetup.CaseFormatUpper.isEmpty() ? QStringLiteral("UPPER(%s)") : FSetup.CaseFormatUpper;
                // The column expression and the typed value get the same case, so the match
                // ignores case whatever the database's collation. The template's %s stands for the
                // expression: UPPER(%s) with NAME gives UPPER(NAME).
                expr = QString(tpl).replace(QLatin1String("%s"), expr);
                v = v.toUpper();
            } else if (f->SearchCase == TEstSearchCase::scLower) {
                const QString tpl =
                    FSetup.CaseFormatLower.isEmpty() ? QStringLiteral("LOWER(%s)") : FSetup.CaseFormatLower;
                expr = QString(tpl).replace(QLatin1String("%s"), expr);
                v = v.toLower();
            }
            value = v;
            break;
        }
        case TEstFieldType::eftInteger: {
            bool ok = false;
            const qint64 n = c.Value.toLongLong(&ok);
            if (!ok)
                throw invalid();
            value = n;
            break;
        }
        case TEstFieldType::eftFloat: {
            const int kind = isf::NumberKind(c.Value);
            // Checked before the conversion, so text that is not a number is reported with the
            // field's label instead of being converted.
            if (kind != isf::nkInteger && kind != isf::nkDecimal)
                throw invalid();
            value = isf::EditStrToFloat(c.Value);
            break;
        }
        case TEstFieldType::eftDate: {
            const QDate d = QDate::fromString(c.Value, DateFormat);
            if (!d.isValid())
                throw invalid();
            value = d;
            break;
        }
        case TEstFieldType::eftDateTime:
            if (DateTimeWithTime(FSetup)) {
                const QDateTime dt = QDateTime::fromString(c.Value, DateTimeFormat);
                if (!dt.isValid())
                    throw invalid();
                value = dt;
            } else {
                // Compared by day: the stored time of day does not matter.
                const QDate d = QDate::fromString(c.Value, DateFormat);
                if (!d.isValid())
                    throw invalid();
                // The column is reduced to its day as well, so "equal to" finds rows with any time
                // on that day.
                expr = QStringLiteral("CAST(%1 AS DATE)").arg(expr);
                value = d;
            }
            break;
        case TEstFieldType::eftTime: {
            const QTime t = QTime::fromString(c.Value, TimeFormat);
            if (!t.isValid())
                throw invalid();
            value = t;
            break;
        }
        }
        const int cmp = int(c.Comparison);
        // The first six comparisons use a typed parameter, so numbers and dates are compared as
        // such and not as text.
        if (cmp <= int(TEstSearchComparison::scLessOrEqual)) {
            term = QStringLiteral("%1 %2 ?").arg(expr, QLatin1String(ComparisonSql[cmp]));
            where.Params << value;
        } else {
            // LIKE works on text, so other column types are cast. They are matched against the
            // text as typed, not the converted value; a string field uses the converted value
            // because its case was already adjusted.
            if (f->FieldType != TEstFieldType::eftString)
                expr = QStringLiteral("CAST(%1 AS VARCHAR(100))").arg(expr);
            const QString v =
                EscapeLike(f->FieldType == TEstFieldType::eftString ? value.toString() : c.Value);
            // The wildcards are added after escaping, so only these act as wildcards. For 10% the
            // patterns are %10\%% for contains, 10\%% for begins with and %10\% for ends with.
            const QString pattern =
                c.Comparison == TEstSearchComparison::scContains     ? QStringLiteral("%") + v + u'%'
                : c.Comparison == TEstSearchComparison::scBeginsWith ? v + u'%'
                                                                     : QStringLiteral("%") + v;
            term = QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(expr);
            where.Params << pattern;
        }
        parts << (parts.isEmpty() ? term
                                  : (c.OrOperator ? QStringLiteral("OR ") : QStringLiteral("AND ")) + term);
    }
    // The parentheses keep an OR between criteria from bypassing the additional condition: (A = ?
    // OR B = ?) AND (C = 1) requires C for both. Inside them SQL's own precedence applies, so AND
    // binds tighter than OR.
    QString condition = parts.isEmpty() ? QString() : QStringLiteral("(") + parts.join(u' ') + u')';
    if (!FSetup.AdditionalWhere.trimmed().isEmpty())
        condition = condition.isEmpty()
                        ? QStringLiteral("(") + FSetup.AdditionalWhere + u')'
                        : condition + QStringLiteral(" AND (") + FSetup.AdditionalWhere + u')';
    where.Condition = condition.isEmpty() ? FSetup.TrueExpression : condition;
    // The marker in the query must be replaced by some valid condition, so with no criteria and no
    // TrueExpression a condition that holds for every row is used.
    if (where.Condition.isEmpty())
        where.Condition = QStringLiteral("1=1");
    return where;
}

void TFrmEstSearchDialog::ShowMessage(const QString& text)
{
    FStatus->setText(text);
}

// Returns true when the search query was opened, even if it found nothing. Errors and an exceeded
// limit end as text in the status label and return false.
bool TFrmEstSearchDialog::RunSearch()
{
    if (!FSetup.SearchRows)
        return false;
    try {
        const TEstWhere where = BuildWhere();
        // The count runs first, with the same condition and values, so a search that is too broad
        // never loads its rows. With a limit of 500, a count of 501 is refused and 500 passes; a
        // limit of 0 turns the check off. A refused search leaves the previous rows in the grid.
        if (FSetup.Max > 0 && FSetup.CountRows) {
            QString countSql = FSetup.CountQuery;
            countSql.replace(QLatin1String("%WHERE%"), where.Condition, Qt::CaseInsensitive);
            if (FSetup.SetCountQuery)
                FSetup.SetCountQuery(countSql);
            FSetup.CountRows->SetSQL(countSql);
            FSetup.CountRows->Open(where.Params);
            const qint64 count = FSetup.CountRows->FirstValue().toLongLong();
            FSetup.CountRows->Close();
            if (count > FSetup.Max) {
                ShowMessage(QStringLiteral("A pesquisa encontrou %1 registros, acima do limite de %2. "
                                           "Informe mais critérios.")
                                .arg(count)
                                .arg(FSetup.Max));
                return false;
            }
        }
        QString sql = FSetup.SearchQuery;
        sql.replace(QLatin1String("%WHERE%"), where.Condition, Qt::CaseInsensitive);
        // The hook gets the finished text, with the condition filled in, before it is given to the
        // query.
        if (FSetup.SetSearchQuery)
            FSetup.SetSearchQuery(sql);
        FSetup.SearchRows->SetSQL(sql);
        FSetup.SearchRows->Open(where.Params);
        // Recorded only after Open succeeded, so it holds the SQL of the last search that ran,
        // with ? marks in place of the values.
        FLastSearchSQL = sql;
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    SetupGrid();
    const int rows = RowCount();
    ShowMessage(rows == 0 ? QStringLiteral("Nenhum registro encontrado.")
                          : QStringLiteral("%1 registro(s).").arg(rows));
    if (rows > 0) {
        // With the first row selected and the grid focused, a second Enter takes that row, as
        // keyPressEvent sends Enter to ChooseRow when the grid has the focus.
        FGrid->selectRow(0);
        FGrid->setFocus();
    }
    return true;
}

void TFrmEstSearchDialog::SetupGrid()
{
    FGrid->setModel(FSetup.SearchRows->Rows());
    QAbstractItemModel* model = FGrid->model();
    for (int col = 0; col < model->columnCount(); ++col) {
        const QString name = FSetup.SearchRows->Columns().fieldName(col);
        const TEstSearchDialogField* f = FieldByName(name);
        // With a field list, columns not in it are hidden but still belong to the result record.
        // With an empty list every column is shown under its own name.
        FGrid->setColumnHidden(col, !FSetup.Fields.isEmpty() && !f);
        if (!f)
            continue;
        model->setHeaderData(col, Qt::Horizontal, f->DisplayLabel.isEmpty() ? f->FieldName : f->DisplayLabel);
        // The grid does not take ownership of an item delegate, so it is given the grid as its
        // parent.
        FGrid->setItemDelegateForColumn(col, new FormatDelegate(f->DisplayFormat, FGrid));
        if (f->DisplayColumnWidth > 0)
            FGrid->setColumnWidth(col, f->DisplayColumnWidth);
    }
}

int TFrmEstSearchDialog::RowCount() const
{
    return FSetup.SearchRows && FSetup.SearchRows->Active() ? FSetup.SearchRows->RecordCount() : 0;
}

void TFrmEstSearchDialog::ChooseRow(int row)
{
    // Rejects a row outside the filtered result, including any row when the query is closed.
    if (row < 0 || row >= RowCount())
        return;
    // Set before OnOK runs, so the handler can already call GetResultRecord. In modal use there is
    // no callback, and the caller reads the record after the dialog returns.
    FChosenRow = row;
    if (FSetup.SearchStyle != TSearchStyle::ssModal && OnOK)
        OnOK();
    accept();
}

TEstSearchDialogResultRecord TFrmEstSearchDialog::GetResultRecord() const
{
    TEstSearchDialogResultRecord result;
    // No choice, or a result that has since shrunk or closed, gives an empty record. The rows are
    // read from the open search query, so it must still be open when this is called.
    if (FChosenRow < 0 || FChosenRow >= RowCount())
        return result;
    const QSqlRecord record = FSetup.SearchRows->Record(FChosenRow);
    for (int i = 0; i < record.count(); ++i) {
        const QVariant v = record.value(i);
        // Null is passed as a separate flag, because its text is empty just like that of an empty
        // string.
        result << TEstSearchDialogResultField{record.fieldName(i), v.isNull() ? QString() : ResultText(v),
                                              v.isNull()};
    }
    return result;
}

void TFrmEstSearchDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event also arrives when a hidden dialog is shown again; the flag limits the initial
    // search and focus to the first time.
    if (!FStarted) {
        FStarted = true;
        if (FSetup.StartOpen)
            RunSearch();
        if (!FLines.isEmpty() && !FSetup.StartOpen)
            FLines.first().Value->setFocus();
    }
}

void TFrmEstSearchDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Must be tested before the general Enter case, which would otherwise run the search again
    // instead of taking the row.
    if (enter && FGrid->hasFocus() && FGrid->currentIndex().isValid()) {
        ChooseRow(FGrid->currentIndex().row());
        return;
    }
    if (enter) {
        // Enter in a criteria line runs the search instead of closing.
        RunSearch();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Both accept and reject end here, so the criteria are saved on cancel as well. They are saved
// first, while the line editors still exist.
void TFrmEstSearchDialog::done(int result)
{
    SaveLastSearch();
    QDialog::done(result);
    // A non-modal dialog has no waiting caller, so it disposes of itself; the flag makes this
    // happen once even if done is called again. A modal one is left alive because its caller still
    // reads the result.
    if (FSetup.SearchStyle != TSearchStyle::ssModal && !FClosedNotified) {
        FClosedNotified = true;
        if (OnCancel)
            OnCancel();
        // Deletion waits for the event loop, so methods still on the stack, such as ChooseRow, can
        // return into a live object.
        deleteLater();
    }
}

// Restores criteria and presets when storing is enabled and a path is set. It needs the criteria
// lines to exist and must run before the preset combo is filled.
void TFrmEstSearchDialog::LoadLastSearch()
{
    if (FSetup.Store == TEstSearchDialogStore::dsNone || FSetup.RegistryPath.isEmpty())
        return;
    QSettings settings(SearchSettingsFile(), QSettings::IniFormat);
    settings.beginGroup(SearchSettingsGroup(FSetup.RegistryPath));
    // Data saved under another StoreVersion is ignored as a whole, so raising the version discards
    // searches that no longer fit the fields. A missing entry reads as -1.
    if (settings.value(QStringLiteral("Version"), -1).toInt() != FSetup.StoreVersion) {
        settings.endGroup();
        return;
    }
    const int count = settings.beginReadArray(QStringLiteral("Criteria"));
    for (int i = 0; i < count && i < FSetup.MaxCriteria; ++i) {
        settings.setArrayIndex(i);
        TEstSearchCriterion c;
        c.FieldName = settings.value(QStringLiteral("Field")).toString();
        // The file can be edited by hand, so the number is forced into the enum's range: 99
        // becomes scEndsWith and -3 becomes 0.
        c.Comparison = TEstSearchComparison(std::clamp(settings.value(QStringLiteral("Comparison")).toInt(),
                                                       0, int(TEstSearchComparison::scEndsWith)));
        c.OrOperator = settings.value(QStringLiteral("Or")).toBool();
        if (FSetup.Store == TEstSearchDialogStore::dsFieldsAndValues)
            c.Value = settings.value(QStringLiteral("Value")).toString();
        SetCriterion(i, c);
    }
    settings.endArray();
    if (FSetup.ShowPresetsCustomization) {
        const int presets = settings.beginReadArray(QStringLiteral("Presets"));
        // Stored presets replace those of the setup instead of being added to them; with none
        // stored, the setup's own presets stay.
        if (presets > 0)
            FSetup.Presets.clear();
        for (int p = 0; p < presets; ++p) {
            settings.setArrayIndex(p);
            TEstSearchPreset preset{settings.value(QStringLiteral("Name")).toString(), {}};
            const QStringList lines = settings.value(QStringLiteral("Criteria")).toStringList();
            for (const QString& line : lines) {
                const QStringList parts = line.split(u'\t');
                // The parts are field, comparison, OR flag and value, in the order SaveLastSearch
                // joins them. A line with another number of parts is skipped.
                if (parts.size() == 4)
                    preset.Criteria << TEstSearchCriterion{parts[0], TEstSearchComparison(parts[1].toInt()),
                                                           parts[3], parts[2] == QLatin1String("1")};
            }
            FSetup.Presets << preset;
        }
        settings.endArray();
    }
    settings.endGroup();
}

// Writes the same layout that LoadLastSearch reads: version, criteria array, then presets if the
// user may customise them. Keys, order and the conditions around them must be changed in both
// methods together.
void TFrmEstSearchDialog::SaveLastSearch() const
{
    if (FSetup.Store == TEstSearchDialogStore::dsNone || FSetup.RegistryPath.isEmpty())
        return;
    QSettings settings(SearchSettingsFile(), QSettings::IniFormat);
    settings.beginGroup(SearchSettingsGroup(FSetup.RegistryPath));
    // Clears the group before writing, so that saving 2 lines after an earlier 5 leaves no old
    // entries behind.
    settings.remove(QString());
    settings.setValue(QStringLiteral("Version"), FSetup.StoreVersion);
    settings.beginWriteArray(QStringLiteral("Criteria"), int(FLines.size()));
    for (int i = 0; i < FLines.size(); ++i) {
        settings.setArrayIndex(i);
        const TEstSearchCriterion c = Criterion(i);
        settings.setValue(QStringLiteral("Field"), c.FieldName);
        settings.setValue(QStringLiteral("Comparison"), int(c.Comparison));
        settings.setValue(QStringLiteral("Or"), c.OrOperator);
        // With the fields-only setting the typed values stay out of the criteria array, and the
        // next dialog opens with the same fields and blank values.
        if (FSetup.Store == TEstSearchDialogStore::dsFieldsAndValues)
            settings.setValue(QStringLiteral("Value"), c.Value);
    }
    settings.endArray();
    if (FSetup.ShowPresetsCustomization) {
        settings.beginWriteArray(QStringLiteral("Presets"), int(FSetup.Presets.size()));
        for (int p = 0; p < FSetup.Presets.size(); ++p) {
            settings.setArrayIndex(p);
            settings.setValue(QStringLiteral("Name"), FSetup.Presets[p].Name);
            QStringList lines;
            // One criterion becomes one tab-separated string: a field NAME, comparison 6
            // (contains), no OR and the value SILVA give NAME, 6, 0 and SILVA joined by tabs. The
            // value is part of a preset whichever store mode is set.
            for (const auto& c : FSetup.Presets[p].Criteria)
                lines << QStringList{c.FieldName, QString::number(int(c.Comparison)),
                                     c.OrOperator ? QStringLiteral("1") : QStringLiteral("0"), c.Value}
                             .join(u'\t');
            settings.setValue(QStringLiteral("Criteria"), lines);
        }
        settings.endArray();
    }
    settings.endGroup();
}

// ---------------------------------------------------------------- presets

TFrmEstSearchDialogPresetCustomize::TFrmEstSearchDialogPresetCustomize(TFrmEstSearchDialog* dialog)
    : QDialog(dialog)
{
    // The form edits the presets of the search dialog directly and keeps no copy; the changes
    // reach the settings file when the search dialog closes.
    setWindowTitle(QStringLiteral("Pesquisas prontas"));
    auto* layout = new QVBoxLayout(this);
    auto* list = new QListWidget(this);
    // Captures the two pointers by value, so the button handlers can hold their own copies after
    // the constructor returns. It adds the names in preset order, which makes a list row equal to
    // a preset index; the delete button depends on that.
    auto refresh = [dialog, list] {
        list->clear();
        for (const auto& p : dialog->Presets())
            list->addItem(p.Name);
    };
    refresh();
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Salvar critérios atuais..."), this);
    auto* remove = new QPushButton(QStringLiteral("Excluir"), this);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    row->addWidget(save);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    connect(save, &QPushButton::clicked, this, [this, dialog, refresh] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, windowTitle(), QStringLiteral("Nome:"),
                                                   QLineEdit::Normal, QString(), &ok)
                                 .trimmed();
        // Cancelling the prompt or giving only spaces saves nothing. Giving the name of an
        // existing preset overwrites it with the current criteria without asking.
        if (ok && !name.isEmpty()) {
            dialog->SavePreset(name);
            refresh();
        }
    });
    connect(remove, &QPushButton::clicked, this, [dialog, list, refresh] {
        // With nothing selected the row is -1, which DeletePreset ignores.
        dialog->DeletePreset(list->currentRow());
        refresh();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
