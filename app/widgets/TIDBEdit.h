#pragma once
// Database lookup edits: a data-aware button edit for a code that refers to a
// row of a table. While the code is typed it can look it up with a statement
// holding one named parameter and show the row's description in a
// neighbouring edit; its button (or a shortcut key) opens the search dialog,
// whose chosen row is then read by column name and whose code column goes
// into the edit or its field.
//
// TIDBEditDialog is the one the windows use: it owns the search and count
// statements and runs them on its Connection. Connections are Qt SQL
// connections, kept by name, so a connection that is removed is forgotten.
//
// Example (a CFOP edit):
//   edit->SQLdbFazBusca = true;
//   edit->SQLdbSQL = {"SELECT * FROM CAD_CFOP", "WHERE", "CODIGO=:CODIGO"};
//   edit->SQLdbCampoParametro = "CODIGO"; edit->SQLdbCampoRetorno = "DESCRICAO";
//   edit->SQLdbFocusControl = descricao; edit->SetConnectionDialog(db);
//   edit->SearchQuery = {"SELECT * FROM CAD_CFOP WHERE %WHERE%"}; ...

#include <QKeySequence>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include "EstSearchDialog.h"
#include "TISFdbEditBtn.h"

class QLineEdit;

// Shared search settings that several lookup edits take at once.
class TEstSearchDialogDefaults : public QObject
{
    Q_OBJECT
  public:
    explicit TEstSearchDialogDefaults(QObject* parent = nullptr) : QObject(parent) {}
    TSearchStyle SearchStyle = TSearchStyle::ssModal;
    int CriteriaCount = 1;
    int MaxCriteria = 1;
    int Max = 0;
    QString CaseFormatUpper;
    QString CaseFormatLower;
    QString RegistryPath;
    QString DialogCaption = QStringLiteral("Pesquisa");
    int DialogWidth = 0;
    int DialogHeight = 0;
    TEstSearchDialogStore Store = TEstSearchDialogStore::dsFields;
    QString CompareFormatDate = QStringLiteral("DDMMYYYY");
    QString CompareFormatTime = QStringLiteral("HHMMSS");
    QString CompareFormatDateTime = QStringLiteral("DDMMYYYY");
    bool QuotedDateTime = true;
    QChar QuoteChar = u'\'';
    QChar DecimalChar = u'.';
    QString TrueExpression = QStringLiteral("1=1");
    bool StartOpen = false;
    bool IgnoreEmptyValues = true;
    bool ShowPresets = true;
    bool ShowPresetsCustomization = false;
    bool ShowHint = false;
    bool ClearValueOnFieldChange = true;
};

class TIDBEdit : public TISFdbEditBtn
{
    Q_OBJECT
  public:
    explicit TIDBEdit(QWidget* parent = nullptr);
    ~TIDBEdit() override;

    // --- Code lookup ---
    bool SQLdbFazBusca = false;
    QStringList SQLdbSQL;
    QString SQLdbCampoParametro;
    QString SQLdbCampoRetorno;
    QString SQLdbRetornoVazio = QStringLiteral(" *** ");
    QPointer<QLineEdit> SQLdbFocusControl;
    int SQLdbMaxLenght = 10;
    bool ButtonSearchDialog = true;
    bool ButtonKeyActive = true;
    QKeySequence ButtonKeyClickBtn;
    // Raised after every button click, after the search (also a cancelled one).
    TNotifyEvent OnClickBtn;

    QSqlDatabase ConnectionDialog() const;
    virtual void SetConnectionDialog(const QSqlDatabase& Value);
    virtual bool HasConnectionDialog() const;
    virtual void ConnectionDialogRemoved(const QString& connectionName);
    // The second pair of statements on ConnectionDialog (never opened by the
    // search itself).
    TEstSearchQuery* DialogSearchQuery() const { return FDialogSearchQuery; }
    TEstSearchQuery* DialogCountQuery() const { return FDialogCountQuery; }
    void SetDialogSearchSQL(const QString& sql) { FDialogSearchQuery->SetSQL(sql); }
    void SetDialogCountSQL(const QString& sql) { FDialogCountQuery->SetSQL(sql); }
    // The lookup statement, left open on the row found.
    QSqlQuery& LookupQuery() { return FLookupQuery; }

    // --- Search settings, handed to the search dialog ---
    TSearchStyle SearchStyle = TSearchStyle::ssModal;
    QStringList SearchQuery;
    QStringList CountQuery;
    int Max = 0;
    TEstSearchDialogFieldList SearchDialogFieldList;
    TEstSearchPresetList SearchPresetList;
    QString RegistryPath;
    QString DialogCaption = QStringLiteral("Pesquisa");
    int DialogWidth = 0;
    int DialogHeight = 0;
    TEstSearchDialogStore Store = TEstSearchDialogStore::dsFields;
    int StoreVersion = 0;
    QString CompareFormatDate = QStringLiteral("DDMMYYYY");
    QString CompareFormatTime = QStringLiteral("HHMMSS");
    QString CompareFormatDateTime = QStringLiteral("DDMMYYYY");
    bool QuotedDateTime = true;
    QChar QuoteChar = u'\'';
    QChar DecimalChar = u'.';
    QString TrueExpression = QStringLiteral("1=1");
    QString AdditionalWhere;
    bool IgnoreEmptyValues = true;
    bool ClearValueOnFieldChange = true;
    bool ShowPresets = true;
    bool ShowPresetsCustomization = false;
    bool ShowHint = false;
    bool StartOpen = false;
    int StartPreset = -1;
    TEstSearchDialogDefaultSet DefaultSet = AllSearchDialogDefaults();
    int HelpContext = 0;
    QString HelpKeyWord;
    THelpType HelpType = THelpType::htContext;

    std::function<void(const QSqlRecord& row, bool& Accept)> OnFilterRecord;
    std::function<void(QObject* Sender, const QString& SQL)> OnBeforeExecuteSearchQuery;
    std::function<void(QObject* Sender, const QString& SQL)> OnBeforeExecuteCountQuery;
    std::function<void(QObject* Sender, const QString& SQL, TEstSearchQuery* DataSet)>
        OnAfterExecuteSearchQuery;
    std::function<void(QObject* Sender, const QString& SQL, TEstSearchQuery* DataSet)>
        OnAfterExecuteCountQuery;
    std::function<void(QObject* Sender, const TEstInitControls& controls)> OnInitControls;
    TNotifyEvent OnSelect;
    TNotifyEvent OnClose;

    int CriteriaCount() const { return FCriteriaCount; }
    virtual void SetCriteriaCount(int Value);
    int MaxCriteria() const { return FMaxCriteria; }
    virtual void SetMaxCriteria(int Value);
    QString CaseFormatUpper() const { return FCaseFormatUpper; }
    virtual void SetCaseFormatUpper(const QString& Value) { FCaseFormatUpper = Value; }
    QString CaseFormatLower() const { return FCaseFormatLower; }
    virtual void SetCaseFormatLower(const QString& Value) { FCaseFormatLower = Value; }
    TEstSearchDialogDefaults* Defaults() const { return FDefaults; }
    virtual void SetDefaults(TEstSearchDialogDefaults* Value);
    virtual void ApplyDefaults();

    // --- Search ---
    virtual void SearchButtonClick();
    // Opens the search; true when a row was chosen in a modal search. Raises
    // EEstSearchDialogException when the search cannot run.
    virtual bool Execute();
    void Close();
    TFrmEstSearchDialog* SearchForm() const { return FSearchForm; }
    virtual QString FullRegistryPath() const;
    // Copies the search settings into another lookup edit; anything else
    // raises std::bad_cast.
    virtual void AssignTo(QObject* Dest) const;

    QString ResultFieldAsString(const QString& FieldName) const;
    QString ResultFieldAsString(const QString& FieldName, const QString& Default) const;
    qint64 ResultFieldAsInteger(const QString& FieldName) const;
    qint64 ResultFieldAsInteger(const QString& FieldName, qint64 Default) const;
    double ResultFieldAsFloat(const QString& FieldName) const;
    double ResultFieldAsFloat(const QString& FieldName, double Default) const;
    QDateTime ResultFieldAsDateTime(const QString& FieldName) const;
    QDateTime ResultFieldAsDateTime(const QString& FieldName, const QDateTime& Default) const;
    bool ResultFieldExists(const QString& FieldName) const;
    bool ResultFieldIsNull(const QString& FieldName) const;
    const TEstSearchDialogResultRecord& ResultRecord() const { return FResult; }

  protected:
    virtual TEstSearchQuery* SearchRowsDataSet() const = 0;
    virtual TEstSearchQuery* CountRowsDataSet() const = 0;
    virtual void SetSearchSQL(const QString& SQL) { FSearchSQL = SQL; }
    virtual void SetCountSQL(const QString& SQL) { FCountSQL = SQL; }
    virtual bool ConnectionValid() const = 0;
    virtual void SetupSearchForm(TEstSearchSetup& setup);
    virtual void BeforeSearchQueryOpen();
    virtual void AfterSearchQueryOpen();
    virtual void BeforeCountQueryOpen();
    virtual void AfterCountQueryOpen();
    virtual void SearchFormOK();
    virtual void SearchFormCancel();
    virtual void SearchFormClosed();
    virtual void DoSelect();
    virtual void DoInitControls(const TEstInitControls& controls);

    void Change() override;
    void keyPressEvent(QKeyEvent* event) override;
    void CodeLookup();

    QString FSearchSQL;
    QString FCountSQL;

  private:
    const TEstSearchDialogResultField* ResultField(const QString& FieldName) const;
    void ShowInFocusControl(const QString& text);

    QString FConnectionDialogName;
    QSqlQuery FLookupQuery;
    TEstSearchQuery* FDialogSearchQuery;
    TEstSearchQuery* FDialogCountQuery;
    int FCriteriaCount = 1;
    int FMaxCriteria = 1;
    QString FCaseFormatUpper;
    QString FCaseFormatLower;
    QPointer<TEstSearchDialogDefaults> FDefaults;
    QPointer<TFrmEstSearchDialog> FSearchForm;
    TEstSearchDialogResultRecord FResult;
};

class TIDBEditDialog : public TIDBEdit
{
    Q_OBJECT
  public:
    explicit TIDBEditDialog(QWidget* parent = nullptr);

    QSqlDatabase Connection() const;
    void SetConnection(const QSqlDatabase& Value);
    void AssignTo(QObject* Dest) const override;

  protected:
    TEstSearchQuery* SearchRowsDataSet() const override { return FSearchQuery; }
    TEstSearchQuery* CountRowsDataSet() const override { return FCountQuery; }
    void SetSearchSQL(const QString& SQL) override;
    void SetCountSQL(const QString& SQL) override;
    bool ConnectionValid() const override;

  private:
    QString FConnectionName;
    TEstSearchQuery* FSearchQuery;
    TEstSearchQuery* FCountQuery;
};
