#pragma once
// The search dialog that the lookup edits open: lines of criteria (column,
// comparison, value) joined by E/OU, a grid of the matching rows and the
// chosen row handed back by column name.
//
// The search statement holds the placeholder "%WHERE%", replaced by the
// condition built from the criteria ("1=1" when there are none). Every typed
// value is bound as a parameter, never written into the statement, so a name
// like D'ÁVILA or a date needs no quoting. A count statement with the same
// condition guards Max. The last search (columns, comparisons and, when
// asked, values) is kept in a settings file under the edit's registry path.
// Used on the GUI thread only.

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <set>
#include <stdexcept>

class QComboBox;
class QLabel;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;
class QVBoxLayout;

class EEstSearchDialogException : public std::runtime_error
{
  public:
    explicit EEstSearchDialogException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class TSearchStyle { ssModal, ssNormal, ssMDIChild };
enum class TEstSearchDialogStore { dsNone, dsFields, dsFieldsAndValues };
enum class TEstFieldType { eftString, eftInteger, eftFloat, eftDate, eftTime, eftDateTime };
enum class TEstSearchComparison {
    scEqual,
    scNotEqual,
    scGreater,
    scGreaterOrEqual,
    scLess,
    scLessOrEqual,
    scContains,
    scBeginsWith,
    scEndsWith
};
enum class TEstSearchCase { scMixed, scUpper, scLower };
// What an empty value does: follow IgnoreEmptyValues, skip the line, or look
// for rows where the column has no value.
enum class TEstEmptyOperation { eoDefault, eoIgnore, eoIsNull };
enum class TEstSearchDialogDefault {
    ddSearchStyle,
    ddCriteriaCount,
    ddMaxCriteria,
    ddMax,
    ddCaseFormatUpper,
    ddCaseFormatLower,
    ddRegistryPath,
    ddDialogCaption,
    ddDialogWidth,
    ddDialogHeight,
    ddStore,
    ddCompareFormatDate,
    ddCompareFormatTime,
    ddCompareFormatDateTime,
    ddQuotedDateTime,
    ddQuoteChar,
    ddDecimalChar,
    ddTrueExpression,
    ddStartOpen,
    ddIgnoreEmptyValues,
    ddShowPresets,
    ddShowPresetsCustomization,
    ddShowHint,
    ddClearValueOnFieldChange
};
using TEstSearchDialogDefaultSet = std::set<TEstSearchDialogDefault>;
TEstSearchDialogDefaultSet AllSearchDialogDefaults();
enum class THelpType { htKeyword, htContext };

struct TEstSearchDialogField {
    QString FieldName;
    QString WhereSyntax; // expression compared; empty = FieldName
    QString DisplayLabel;
    QString DisplayFormat; // number mask such as "###,##0.00"
    int DisplayWidth = 0;  // characters of the value editor
    int DisplayColumnWidth = 0;
    TEstFieldType FieldType = TEstFieldType::eftString;
    bool Search = true;
    TEstEmptyOperation EmptyOperation = TEstEmptyOperation::eoDefault;
    TEstSearchComparison DefaultComparison = TEstSearchComparison::scEqual;
    TEstSearchCase SearchCase = TEstSearchCase::scMixed;
};
using TEstSearchDialogFieldList = QList<TEstSearchDialogField>;

struct TEstSearchCriterion {
    QString FieldName;
    TEstSearchComparison Comparison = TEstSearchComparison::scEqual;
    QString Value; // as typed; dates as dd/mm/yyyy
    bool OrOperator = false;
};

struct TEstSearchPreset {
    QString Name;
    QList<TEstSearchCriterion> Criteria;
};
using TEstSearchPresetList = QList<TEstSearchPreset>;

struct TEstSearchDialogResultField {
    QString FieldName;
    QString FieldValue;
    bool IsNull = false;
};
using TEstSearchDialogResultRecord = QList<TEstSearchDialogResultField>;

// A search or count statement over a connection, with the open and filter
// events the lookup edit hands on.
class TEstSearchQuery : public QObject
{
    Q_OBJECT
  public:
    explicit TEstSearchQuery(QObject* parent = nullptr);
    ~TEstSearchQuery() override;

    QSqlDatabase Connection() const;
    void SetConnection(const QSqlDatabase& db);
    void ForgetConnection() { FConnectionName.clear(); }
    bool HasConnection() const;
    QString SQL() const { return FSQL; }
    void SetSQL(const QString& sql);

    // Runs the statement with the values bound in order; raises
    // EEstSearchDialogException with the database's message on failure.
    void Open(const QVariantList& params);
    void Close();
    bool Active() const { return FActive; }
    int RecordCount() const;
    QSqlRecord Record(int row) const;
    // The column names and types of the open statement.
    QSqlRecord Columns() const;
    // The rows as the grid shows them (after OnFilterRecord).
    QSortFilterProxyModel* Rows() const { return FProxy; }
    // The first column of the first row (a count).
    QVariant FirstValue() const;

    bool Filtered = false;
    QString Filter;
    std::function<void(const QSqlRecord& row, bool& Accept)> OnFilterRecord;
    std::function<void()> BeforeOpen;
    std::function<void()> AfterOpen;

  private:
    QString FConnectionName;
    QString FSQL;
    bool FActive = false;
    QSqlQueryModel* FModel;
    QSortFilterProxyModel* FProxy;
};

// Everything the dialog takes from the lookup edit.
struct TEstSearchSetup {
    TSearchStyle SearchStyle = TSearchStyle::ssModal;
    QString DialogCaption = QStringLiteral("Pesquisa");
    int DialogWidth = 0;
    int DialogHeight = 0;
    TEstSearchQuery* SearchRows = nullptr;
    TEstSearchQuery* CountRows = nullptr;
    QString SearchQuery;
    QString CountQuery;
    int MaxCriteria = 1;
    int CriteriaCount = 1;
    int Max = 0;
    QString CaseFormatUpper;
    QString CaseFormatLower;
    QString RegistryPath;
    TEstSearchDialogStore Store = TEstSearchDialogStore::dsFields;
    int StoreVersion = 0;
    QString CompareFormatDate = QStringLiteral("DDMMYYYY");
    QString CompareFormatTime = QStringLiteral("HHMMSS");
    QString CompareFormatDateTime = QStringLiteral("DDMMYYYY");
    bool QuotedDateTime = true;
    QChar QuoteChar = u'\'';
    QChar DecimalChar = u'.';
    QString TrueExpression = QStringLiteral("1=1");
    bool IgnoreEmptyValues = true;
    bool ClearValueOnFieldChange = true;
    int HelpContext = 0;
    QString HelpKeyWord;
    THelpType HelpType = THelpType::htContext;
    TEstSearchDialogFieldList Fields;
    bool ShowPresets = true;
    bool ShowPresetsCustomization = false;
    bool ShowHint = false;
    TEstSearchPresetList Presets;
    QString AdditionalWhere;
    bool StartOpen = false;
    int StartPreset = -1;
    std::function<void(const QString& sql)> SetSearchQuery;
    std::function<void(const QString& sql)> SetCountQuery;
};

// Arguments of the criteria-line event.
struct TEstInitControls {
    const TEstSearchDialogField* Field;
    QComboBox* FieldControl;
    TEstSearchComparison Comparison;
    QComboBox* ComparisonControl;
    QWidget* ValueControl;
    bool UsingOperator;
    QComboBox* OperatorControl;
};

// The condition built from criteria: SQL text with "?" for each value, and the
// values in order.
struct TEstWhere {
    QString Condition;
    QVariantList Params;
};

class TFrmEstSearchDialog : public QDialog
{
    Q_OBJECT
  public:
    TFrmEstSearchDialog(QWidget* owner, const TEstSearchSetup& setup);
    ~TFrmEstSearchDialog() override;

    const TEstSearchSetup& Setup() const { return FSetup; }
    int CriteriaLineCount() const { return int(FLines.size()); }
    void AddCriteriaLine();
    void RemoveCriteriaLine();
    // Sets a line's column (by name), comparison and value text.
    void SetCriterion(int line, const TEstSearchCriterion& criterion);
    TEstSearchCriterion Criterion(int line) const;
    void ApplyPreset(int index);
    const TEstSearchPresetList& Presets() const { return FSetup.Presets; }
    // Saves the current criteria as a preset of that name (replacing one of
    // the same name).
    void SavePreset(const QString& name);
    void DeletePreset(int index);

    // The condition of the current criteria; raises EEstSearchDialogException
    // for a value that does not fit its column.
    TEstWhere BuildWhere() const;
    // Runs the count (with Max) and the search; false when refused, with the
    // reason shown.
    bool RunSearch();
    QTableView* Grid() const { return FGrid; }
    int RowCount() const;
    // Chooses a row of the grid (as a double click does) and closes.
    void ChooseRow(int row);

    TEstSearchDialogResultRecord GetResultRecord() const;
    QString GetResultQuery() const { return FLastSearchSQL; }

    // Non-modal styles: a row was chosen / the dialog closed.
    std::function<void()> OnOK;
    std::function<void()> OnCancel;
    std::function<void(const TEstInitControls&)> OnInitControls;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Line {
        QWidget* Row;
        QComboBox* Operator;
        QComboBox* Field;
        QComboBox* Comparison;
        QWidget* Value; // QLineEdit, or QDateEdit / QDateTimeEdit / QTimeEdit
    };
    const TEstSearchDialogField* FieldByName(const QString& name) const;
    QList<const TEstSearchDialogField*> SearchFields() const;
    void FieldChanged(int line);
    void RebuildValueEditor(int line);
    QString ValueText(const Line& line) const;
    void SetValueText(Line& line, const QString& text);
    void SetupGrid();
    void LoadLastSearch();
    void SaveLastSearch() const;
    void ShowMessage(const QString& text);

    TEstSearchSetup FSetup;
    QList<Line> FLines;
    QVBoxLayout* FLinesLayout;
    QComboBox* FPresetCombo = nullptr;
    QLabel* FStatus;
    QTableView* FGrid;
    QString FLastSearchSQL;
    int FChosenRow = -1;
    bool FStarted = false;
    bool FClosedNotified = false;
};

// The small window that keeps the dialog's presets: save the current criteria
// under a name, or delete a preset.
class TFrmEstSearchDialogPresetCustomize : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrmEstSearchDialogPresetCustomize(TFrmEstSearchDialog* dialog);
};

// The settings file standing in for the registry, and the group of a
// registry path ("Software\Ziravari\pdv\LastSearch\TFrm\Edit").
QString SearchSettingsFile();
QString SearchSettingsGroup(const QString& registryPath);
