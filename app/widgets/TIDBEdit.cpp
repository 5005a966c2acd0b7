/*
 * Joins a code field to the database in two ways. Typing goes through Change to CodeLookup, which
 * runs a small query and writes its answer into SQLdbFocusControl. The button or its shortcut goes
 * through SearchButtonClick to Execute, which checks the settings, copies them into a setup, opens
 * the search window and keeps the chosen record in FResult, where the ResultField methods read it
 * by name. Connections are remembered by name and looked up at each use. TIDBEditDialog adds a
 * second pair of queries on a connection of its own.
 */
#include "TIDBEdit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlRecord>

#include <typeinfo>

#include "CaixaMensagem.h"
#include "ConvertError.h"
#include "ISFEditRules.h"

namespace
{

// Actions started by a click or a key end here: an error is shown, titled
// "Atenção", and the action is abandoned; nothing crosses the event loop.
template <typename F> void Guarded(QWidget* owner, F&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        CaixaMensagem(owner, QMessageBox::Warning, QStringLiteral("Atenção"), QString::fromUtf8(e.what()));
    }
}

} // namespace

TIDBEdit::TIDBEdit(QWidget* parent)
    : TISFdbEditBtn(parent), FDialogSearchQuery(new TEstSearchQuery(this)),
      FDialogCountQuery(new TEstSearchQuery(this))
{
    SetLabelAlwaysEnabled(true);
    SetButtonHint(QStringLiteral("Procurar..."));
    SetLabelCaption(QStringLiteral("Label"));
    // Execute reports a bad setup by throwing, so the click goes through Guarded, as the shortcut
    // key does in keyPressEvent.
    Button()->OnClick = [this] { Guarded(this, [this] { SearchButtonClick(); }); };
}

TIDBEdit::~TIDBEdit()
{
    // A search window left open holds callbacks that capture this control, so it must go first.
    // The pointer is null when no window is open, and deleting null does nothing.
    delete FSearchForm.data();
}

// ---------------------------------------------------------------- connection

QSqlDatabase TIDBEdit::ConnectionDialog() const
{
    // The false argument returns the connection as it is, without trying to open it. An unknown
    // name gives an invalid database object.
    return HasConnectionDialog() ? QSqlDatabase::database(FConnectionDialogName, false) : QSqlDatabase();
}

void TIDBEdit::SetConnectionDialog(const QSqlDatabase& Value)
{
    // Only the name is kept here, so this member does not hold the connection in use when someone
    // removes it.
    FConnectionDialogName = Value.connectionName();
    FDialogSearchQuery->SetConnection(Value);
    FDialogCountQuery->SetConnection(Value);
}

bool TIDBEdit::HasConnectionDialog() const
{
    // The second test covers a connection that was removed from Qt's list after it was set here.
    return !FConnectionDialogName.isEmpty() && QSqlDatabase::contains(FConnectionDialogName);
}

// Releases what this control holds on the named connection; a call for another name changes
// nothing. Qt expects no query to be using a connection that is removed.
void TIDBEdit::ConnectionDialogRemoved(const QString& connectionName)
{
    if (connectionName == FConnectionDialogName) {
        // Assigning an empty query drops the last lookup's result, which would otherwise still
        // refer to the connection.
        FLookupQuery = QSqlQuery();
        FConnectionDialogName.clear();
        FDialogSearchQuery->ForgetConnection();
        FDialogCountQuery->ForgetConnection();
    }
}

// ---------------------------------------------------------------- code lookup

void TIDBEdit::Change()
{
    // The lookup comes first, so the linked control already shows the new answer when the base
    // class handles the change. With SQLdbFazBusca on, each change can cost one query.
    if (SQLdbFazBusca)
        CodeLookup();
    TISFdbEditBtn::Change();
}

void TIDBEdit::ShowInFocusControl(const QString& text)
{
    if (SQLdbFocusControl) {
        SQLdbFocusControl->clear();
        SQLdbFocusControl->setText(text);
    }
}

// Turns the typed code into the text of the linked control. A blank code and a code not found both
// show SQLdbRetornoVazio, or nothing when that is empty; a failed query shows "***". Without a
// connection, or with a code but no SQL, the linked control is left as it was.
void TIDBEdit::CodeLookup()
{
    if (!HasConnectionDialog())
        return;
    const QString v = Text().trimmed();
    if (v.isEmpty()) {
        if (SQLdbFocusControl) {
            SQLdbFocusControl->clear();
            if (!SQLdbRetornoVazio.isEmpty())
                SQLdbFocusControl->setText(SQLdbRetornoVazio.trimmed());
        }
        return;
    }
    const QString sql = SQLdbSQL.join(u'\n');
    if (sql.trimmed().isEmpty())
        return;
    FLookupQuery = QSqlQuery(ConnectionDialog());
    // Bound names are case-sensitive in Qt, so the SQL must write its placeholder in upper case:
    // "codigo" is bound as ":CODIGO".
    const QString parameter = u':' + SQLdbCampoParametro.trimmed().toUpper();
    // The code is cut to the maximum length before its case is changed: with a length of 3, "abcd"
    // is looked up as "ABC".
    const QString code = v.left(SQLdbMaxLenght).toUpper().trimmed();
    // The comma expression binds the value only after prepare has succeeded and before exec runs;
    // the result of exec then decides the test.
    if (!FLookupQuery.prepare(sql) || (FLookupQuery.bindValue(parameter, code), !FLookupQuery.exec())) {
        FLookupQuery.finish();
        // A failed lookup is told apart from a code that is not there.
        qWarning("Consulta de código falhou: %s", qPrintable(FLookupQuery.lastError().text()));
        ShowInFocusControl(QStringLiteral("***"));
        return;
    }
    if (FLookupQuery.next()) {
        // Only the first row is used. The query stays on that row until the next lookup replaces
        // it, whereas a miss finishes it at once.
        ShowInFocusControl(FLookupQuery.value(SQLdbCampoRetorno.trimmed().toUpper()).toString());
    } else {
        if (SQLdbFocusControl) {
            SQLdbFocusControl->clear();
            if (!SQLdbRetornoVazio.isEmpty())
                SQLdbFocusControl->setText(SQLdbRetornoVazio.trimmed());
        }
        FLookupQuery.finish();
    }
}

// ---------------------------------------------------------------- settings

void TIDBEdit::SetCriteriaCount(int Value)
{
    // Together with SetMaxCriteria this keeps 1 <= FCriteriaCount <= FMaxCriteria. Here the
    // maximum gives way: with a maximum of 3, asking for 5 makes both 5.
    FCriteriaCount = std::max(1, Value);
    if (FCriteriaCount > FMaxCriteria)
        FMaxCriteria = FCriteriaCount;
}

void TIDBEdit::SetMaxCriteria(int Value)
{
    // Here the count gives way: with a count of 5, a maximum of 3 lowers the count to 3.
    FMaxCriteria = std::max(1, Value);
    if (FCriteriaCount > FMaxCriteria)
        FCriteriaCount = FMaxCriteria;
}

void TIDBEdit::SetDefaults(TEstSearchDialogDefaults* Value)
{
    FDefaults = Value;
    // Takes effect at once: members named in DefaultSet overwrite what was set on this control
    // before. A null Value leaves the settings as they are.
    ApplyDefaults();
}

void TIDBEdit::ApplyDefaults()
{
    if (!FDefaults)
        return;
    const TEstSearchDialogDefaults& d = *FDefaults;
    // Only members listed in DefaultSet are taken from the shared defaults; the others keep this
    // control's own values.
    auto has = [this](TEstSearchDialogDefault member) { return DefaultSet.count(member) > 0; };
    using D = TEstSearchDialogDefault;
    if (has(D::ddSearchStyle))
        SearchStyle = d.SearchStyle;
    if (has(D::ddMaxCriteria))
        SetMaxCriteria(d.MaxCriteria);
    // Set after the maximum, so the count wins when both are listed and disagree: a maximum of 3
    // with a count of 5 ends as 5 and 5. The other order would end as 3 and 3.
    if (has(D::ddCriteriaCount))
        SetCriteriaCount(d.CriteriaCount);
    if (has(D::ddMax))
        Max = d.Max;
    if (has(D::ddCaseFormatUpper))
        SetCaseFormatUpper(d.CaseFormatUpper);
    if (has(D::ddCaseFormatLower))
        SetCaseFormatLower(d.CaseFormatLower);
    if (has(D::ddRegistryPath))
        RegistryPath = d.RegistryPath;
    if (has(D::ddDialogCaption))
        DialogCaption = d.DialogCaption;
    if (has(D::ddDialogWidth))
        DialogWidth = d.DialogWidth;
    if (has(D::ddDialogHeight))
        DialogHeight = d.DialogHeight;
    if (has(D::ddStore))
        Store = d.Store;
    if (has(D::ddCompareFormatDate))
        CompareFormatDate = d.CompareFormatDate;
    if (has(D::ddCompareFormatTime))
        CompareFormatTime = d.CompareFormatTime;
    if (has(D::ddCompareFormatDateTime))
        CompareFormatDateTime = d.CompareFormatDateTime;
    if (has(D::ddQuotedDateTime))
        QuotedDateTime = d.QuotedDateTime;
    if (has(D::ddQuoteChar))
        QuoteChar = d.QuoteChar;
    if (has(D::ddDecimalChar))
        DecimalChar = d.DecimalChar;
    if (has(D::ddTrueExpression))
        TrueExpression = d.TrueExpression;
    if (has(D::ddStartOpen))
        StartOpen = d.StartOpen;
    if (has(D::ddIgnoreEmptyValues))
        IgnoreEmptyValues = d.IgnoreEmptyValues;
    if (has(D::ddShowPresets))
        ShowPresets = d.ShowPresets;
    if (has(D::ddShowPresetsCustomization))
        ShowPresetsCustomization = d.ShowPresetsCustomization;
    if (has(D::ddShowHint))
        ShowHint = d.ShowHint;
    if (has(D::ddClearValueOnFieldChange))
        ClearValueOnFieldChange = d.ClearValueOnFieldChange;
}

// Builds the key under which this control's search settings are stored. The object name is its
// last part, so two controls with the same name in windows of the same class get the same key.
QString TIDBEdit::FullRegistryPath() const
{
    // A control without a parent is its own window, so the application object's class name stands
    // in for the owner's.
    const QWidget* owner = parentWidget() ? window() : nullptr;
    const QString ownerClass = QString::fromLatin1(
        owner ? owner->metaObject()->className() : QCoreApplication::instance()->metaObject()->className());
    // The three values are filled in by one arg call, so a "%1" inside a path or name is not
    // replaced again.
    if (!RegistryPath.isEmpty())
        return QStringLiteral("%1\\%2\\%3").arg(RegistryPath, ownerClass, objectName());
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("%1\\%2\\LastSearch\\%3\\%4")
        .arg(QStringLiteral("Software\\Ziravari"), program, ownerClass, objectName());
}

// Copies the search settings and event handlers to another control. The SQLdb lookup settings and
// the current result are not copied. A destination of another type throws before anything has been
// changed.
void TIDBEdit::AssignTo(QObject* Dest) const
{
    auto* d = qobject_cast<TIDBEdit*>(Dest);
    if (!d)
        throw std::bad_cast();
    // When this control has no connection, an invalid database with an empty name is passed, which
    // clears the destination's connection name too.
    d->SetConnectionDialog(ConnectionDialog());
    d->SetMaxCriteria(FMaxCriteria);
    d->SetCriteriaCount(FCriteriaCount);
    d->SearchQuery = SearchQuery;
    d->CountQuery = CountQuery;
    d->Max = Max;
    d->RegistryPath = RegistryPath;
    d->DialogCaption = DialogCaption;
    d->DialogWidth = DialogWidth;
    d->DialogHeight = DialogHeight;
    d->Store = Store;
    d->CompareFormatDate = CompareFormatDate;
    d->CompareFormatTime = CompareFormatTime;
    d->CompareFormatDateTime = CompareFormatDateTime;
    d->QuotedDateTime = QuotedDateTime;
    d->QuoteChar = QuoteChar;
    d->DecimalChar = DecimalChar;
    d->SetCaseFormatUpper(FCaseFormatUpper);
    d->SetCaseFormatLower(FCaseFormatLower);
    d->SearchStyle = SearchStyle;
    d->TrueExpression = TrueExpression;
    d->AdditionalWhere = AdditionalWhere;
    d->StartOpen = StartOpen;
    d->StartPreset = StartPreset;
    d->DefaultSet = DefaultSet;
    // The pointer is set directly and not through SetDefaults, which would apply the defaults
    // again and could overwrite the values just copied.
    d->FDefaults = FDefaults;
    d->IgnoreEmptyValues = IgnoreEmptyValues;
    d->ClearValueOnFieldChange = ClearValueOnFieldChange;
    d->HelpContext = HelpContext;
    d->HelpKeyWord = HelpKeyWord;
    d->HelpType = HelpType;
    d->SearchDialogFieldList = SearchDialogFieldList;
    d->SearchPresetList = SearchPresetList;
    d->ShowPresets = ShowPresets;
    d->ShowPresetsCustomization = ShowPresetsCustomization;
    d->OnFilterRecord = OnFilterRecord;
    d->OnBeforeExecuteSearchQuery = OnBeforeExecuteSearchQuery;
    d->OnBeforeExecuteCountQuery = OnBeforeExecuteCountQuery;
    d->OnAfterExecuteSearchQuery = OnAfterExecuteSearchQuery;
    d->OnAfterExecuteCountQuery = OnAfterExecuteCountQuery;
    d->OnInitControls = OnInitControls;
    d->OnSelect = OnSelect;
    d->OnClose = OnClose;
}

// ---------------------------------------------------------------- search

void TIDBEdit::keyPressEvent(QKeyEvent* event)
{
    // The whole combination is compared, modifiers included, so a shortcut with Ctrl does not
    // react to the bare key. A match is not passed on to the base class.
    if (!ButtonKeyClickBtn.isEmpty() && ButtonKeyActive &&
        QKeySequence(event->keyCombination()) == ButtonKeyClickBtn) {
        event->accept();
        Guarded(this, [this] { SearchButtonClick(); });
        return;
    }
    TISFdbEditBtn::keyPressEvent(event);
}

void TIDBEdit::SearchButtonClick()
{
    // Past this check a control with a DataField also has a DataSource, which the write further
    // down depends on. Returning here also skips OnClickBtn.
    if (!DataSource() && !DataField().isEmpty()) {
        CaixaMensagem(window(), QMessageBox::Warning, QStringLiteral("Atenção"),
                      QStringLiteral("Programador(a), não foi definido um DataSource para o componente ") +
                          objectName());
        return;
    }
    // Execute is true only after a modal search ended with a chosen record. A non-modal search
    // returns false at once, so its choice does not arrive here but through OnSelect.
    if (ButtonSearchDialog && Execute()) {
        // The value is taken from the result field that carries the lookup parameter's name. It
        // must be among the result fields, or ResultFieldAsString throws.
        const QString k = SQLdbCampoParametro.trimmed().toUpper();
        if (!DataField().isEmpty()) {
            TDataSet* ds = DataSource()->DataSet();
            if (ds) {
                // The dataset is put into edit state before the write; a record already being
                // edited or inserted stays in its state.
                if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert)
                    ds->Edit();
                ds->SetFieldValue(DataField(), ResultFieldAsString(k));
            }
        } else {
            SetText(ResultFieldAsString(k));
        }
    }
    // Also runs when the search was cancelled or ButtonSearchDialog is off, but not when Execute
    // threw.
    if (OnClickBtn)
        OnClickBtn(this);
}

// Copies the current settings into the setup, so the window gets its values from one place. A new
// setting has to be added here as well as to AssignTo and, if it can be shared, to ApplyDefaults.
void TIDBEdit::SetupSearchForm(TEstSearchSetup& s)
{
    s.SearchStyle = SearchStyle;
    s.DialogCaption = DialogCaption;
    s.DialogWidth = DialogWidth;
    s.DialogHeight = DialogHeight;
    s.SearchRows = SearchRowsDataSet();
    s.CountRows = CountRowsDataSet();
    s.SearchQuery = SearchQuery.join(u'\n');
    s.CountQuery = CountQuery.join(u'\n');
    s.MaxCriteria = FMaxCriteria;
    s.CriteriaCount = FCriteriaCount;
    s.Max = Max;
    s.CaseFormatUpper = FCaseFormatUpper;
    s.CaseFormatLower = FCaseFormatLower;
    s.RegistryPath = FullRegistryPath();
    s.Store = Store;
    s.StoreVersion = StoreVersion;
    s.CompareFormatDate = CompareFormatDate;
    s.CompareFormatTime = CompareFormatTime;
    s.CompareFormatDateTime = CompareFormatDateTime;
    s.QuotedDateTime = QuotedDateTime;
    s.QuoteChar = QuoteChar;
    s.DecimalChar = DecimalChar;
    s.IgnoreEmptyValues = IgnoreEmptyValues;
    s.ClearValueOnFieldChange = ClearValueOnFieldChange;
    s.HelpContext = HelpContext;
    s.HelpKeyWord = HelpKeyWord;
    s.HelpType = HelpType;
    s.Fields = SearchDialogFieldList;
    s.ShowPresets = ShowPresets;
    s.ShowPresetsCustomization = ShowPresetsCustomization;
    s.ShowHint = ShowHint;
    s.Presets = SearchPresetList;
    s.AdditionalWhere = AdditionalWhere;
    s.StartOpen = StartOpen;
    s.StartPreset = StartPreset;
    // The window hands its SQL back through these two callbacks. They capture this control, which
    // is why the destructor deletes a window that is still open.
    s.SetSearchQuery = [this](const QString& sql) { SetSearchSQL(sql); };
    s.SetCountQuery = [this](const QString& sql) { SetCountSQL(sql); };
}

// Execute attaches this and the three methods after it to the open events of the two queries, so
// the handlers receive this control and the current SQL.
void TIDBEdit::BeforeSearchQueryOpen()
{
    if (OnBeforeExecuteSearchQuery)
        OnBeforeExecuteSearchQuery(this, FSearchSQL);
}

void TIDBEdit::AfterSearchQueryOpen()
{
    if (OnAfterExecuteSearchQuery)
        OnAfterExecuteSearchQuery(this, FSearchSQL, SearchRowsDataSet());
}

void TIDBEdit::BeforeCountQueryOpen()
{
    if (OnBeforeExecuteCountQuery)
        OnBeforeExecuteCountQuery(this, FCountSQL);
}

void TIDBEdit::AfterCountQueryOpen()
{
    if (OnAfterExecuteCountQuery)
        OnAfterExecuteCountQuery(this, FCountSQL, CountRowsDataSet());
}

// Checks the setup, prepares both queries and opens the window. Setup errors are thrown before
// FResult is touched, so an earlier result survives them. False can mean cancelled, already open
// or just opened without waiting.
bool TIDBEdit::Execute()
{
    if (!ConnectionValid())
        throw EEstSearchDialogException(QStringLiteral("Conexão Inválida"));
    // Only a non-modal run sets FSearchForm. A second call brings that window to the front and
    // does not open another.
    if (FSearchForm) {
        FSearchForm->raise();
        FSearchForm->activateWindow();
        return false;
    }
    if (std::none_of(SearchDialogFieldList.begin(), SearchDialogFieldList.end(),
                     [](const TEstSearchDialogField& f) { return f.Search; }))
        throw EEstSearchDialogException(QStringLiteral("No search fields are defined for the search dialog"));
    if (SearchQuery.join(u'\n').trimmed().isEmpty())
        throw EEstSearchDialogException(QStringLiteral("No search query is defined for the search dialog"));
    // The count query is needed only with a limit: Max = 0 runs without one.
    if (Max > 0 && CountQuery.join(u'\n').trimmed().isEmpty())
        throw EEstSearchDialogException(QStringLiteral("No count query is defined for the search dialog"));

    TEstSearchQuery* rows = SearchRowsDataSet();
    TEstSearchQuery* count = CountRowsDataSet();
    rows->OnFilterRecord = OnFilterRecord;
    // The queries are used again for each search, so text left from an earlier filter is cleared
    // while filtering itself stays on for OnFilterRecord.
    rows->Filter.clear();
    rows->Filtered = true;
    rows->BeforeOpen = [this] { BeforeSearchQueryOpen(); };
    rows->AfterOpen = [this] { AfterSearchQueryOpen(); };
    count->BeforeOpen = [this] { BeforeCountQueryOpen(); };
    count->AfterOpen = [this] { AfterCountQueryOpen(); };

    // Cleared before the window opens, so after a cancelled search no field of an earlier record
    // can be read.
    FResult.clear();
    TEstSearchSetup setup;
    SetupSearchForm(setup);
    auto* form = new TFrmEstSearchDialog(window(), setup);
    form->OnInitControls = [this](const TEstInitControls& c) { DoInitControls(c); };
    if (SearchStyle == TSearchStyle::ssModal) {
        const int result = form->exec();
        // 1 is QDialog's accepted result. The record has to be copied now, because the form is
        // deleted on the next step.
        if (result == 1)
            FResult = form->GetResultRecord();
        delete form;
        SearchFormClosed();
        return result == 1;
    }
    // The form frees itself when it closes.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->OnOK = [this] { SearchFormOK(); };
    form->OnCancel = [this] { SearchFormCancel(); };
    // Remembered so that Close, a second Execute and the destructor can reach the window while it
    // is open.
    FSearchForm = form;
    form->show();
    return false;
}

void TIDBEdit::Close()
{
    // Works for a non-modal window only, since a modal run does not set FSearchForm.
    if (FSearchForm)
        FSearchForm->reject();
}

void TIDBEdit::SearchFormOK()
{
    // The record is stored before DoSelect, so an OnSelect handler can already read it with the
    // ResultField methods.
    if (FSearchForm)
        FResult = FSearchForm->GetResultRecord();
    DoSelect();
}

void TIDBEdit::SearchFormCancel()
{
    SearchFormClosed();
}

// Common end of both styles: the modal path calls it after exec, the non-modal one from the cancel
// callback.
void TIDBEdit::SearchFormClosed()
{
    // The handler runs before the queries are closed, so it can still reach their rows.
    if (OnClose)
        OnClose(this);
    // Forgetting the window lets the next Execute open a new one instead of raising this one.
    if (SearchStyle != TSearchStyle::ssModal)
        FSearchForm = nullptr;
    SearchRowsDataSet()->Close();
    CountRowsDataSet()->Close();
}

void TIDBEdit::DoSelect()
{
    if (OnSelect)
        OnSelect(this);
}

void TIDBEdit::DoInitControls(const TEstInitControls& controls)
{
    if (OnInitControls)
        OnInitControls(this, controls);
}

// ---------------------------------------------------------------- result

const TEstSearchDialogResultField* TIDBEdit::ResultField(const QString& FieldName) const
{
    // Case is ignored, so the upper-case name SearchButtonClick asks for finds a field in any
    // spelling. The pointer returned leads into FResult and must not be kept past the next
    // Execute, which clears it.
    for (const auto& f : FResult)
        if (f.FieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString TIDBEdit::ResultFieldAsString(const QString& FieldName) const
{
    const auto* f = ResultField(FieldName);
    // An unknown name is an error here; the overload with a default returns the default for it.
    if (!f)
        throw EEstSearchDialogException(
            QStringLiteral("Field %1 is not a searchdialog result field").arg(FieldName));
    return f->FieldValue;
}

QString TIDBEdit::ResultFieldAsString(const QString& FieldName, const QString& Default) const
{
    return ResultFieldIsNull(FieldName) ? Default : ResultFieldAsString(FieldName);
}

qint64 TIDBEdit::ResultFieldAsInteger(const QString& FieldName) const
{
    const QString v = ResultFieldAsString(FieldName);
    bool ok = false;
    const qint64 n = v.trimmed().toLongLong(&ok);
    // The whole text must be an integer: " 42 " gives 42, while "12,5" and an empty text throw.
    if (!ok)
        throw EConvertError("'" + v.toStdString() + "' is not a valid integer value");
    return n;
}

qint64 TIDBEdit::ResultFieldAsInteger(const QString& FieldName, qint64 Default) const
{
    return ResultFieldIsNull(FieldName) ? Default : ResultFieldAsInteger(FieldName);
}

double TIDBEdit::ResultFieldAsFloat(const QString& FieldName) const
{
    const QString v = ResultFieldAsString(FieldName).trimmed();
    // EditStrToFloat gives 0 for text it cannot read, so the kind is checked first. "1.234,5"
    // gives 1234.5; "FF", which counts as hexadecimal, and an empty text throw.
    const int kind = isf::NumberKind(v);
    if (kind != isf::nkInteger && kind != isf::nkDecimal)
        throw EConvertError("'" + v.toStdString() + "' is not a valid floating point value");
    return isf::EditStrToFloat(v);
}

double TIDBEdit::ResultFieldAsFloat(const QString& FieldName, double Default) const
{
    return ResultFieldIsNull(FieldName) ? Default : ResultFieldAsFloat(FieldName);
}

QDateTime TIDBEdit::ResultFieldAsDateTime(const QString& FieldName) const
{
    const QString v = ResultFieldAsString(FieldName).trimmed();
    QDateTime dt = QDateTime::fromString(v, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // A date without a time is taken as midnight: "14/12/2026" gives 14/12/2026 00:00:00. When
    // this fails too, the date and time stay invalid and the next test throws.
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(v, QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
    if (!dt.isValid())
        throw EConvertError("'" + v.toStdString() + "' is not a valid date and time");
    return dt;
}

QDateTime TIDBEdit::ResultFieldAsDateTime(const QString& FieldName, const QDateTime& Default) const
{
    return ResultFieldIsNull(FieldName) ? Default : ResultFieldAsDateTime(FieldName);
}

bool TIDBEdit::ResultFieldExists(const QString& FieldName) const
{
    return ResultField(FieldName) != nullptr;
}

bool TIDBEdit::ResultFieldIsNull(const QString& FieldName) const
{
    const auto* f = ResultField(FieldName);
    // A field that is not in the result counts as null, which is how the overloads with a default
    // avoid the exception for unknown names.
    return !f || f->IsNull;
}

// ---------------------------------------------------------------- dialog edit

TIDBEditDialog::TIDBEditDialog(QWidget* parent)
    : TIDBEdit(parent), FSearchQuery(new TEstSearchQuery(this)), FCountQuery(new TEstSearchQuery(this))
{
}

QSqlDatabase TIDBEditDialog::Connection() const
{
    return ConnectionValid() ? QSqlDatabase::database(FConnectionName, false) : QSqlDatabase();
}

// Sets this class's own pair of queries; the pair set by SetConnectionDialog is separate and stays
// as it is.
void TIDBEditDialog::SetConnection(const QSqlDatabase& Value)
{
    FConnectionName = Value.connectionName();
    FSearchQuery->SetConnection(Value);
    FCountQuery->SetConnection(Value);
}

bool TIDBEditDialog::ConnectionValid() const
{
    // Tells that the name is set and still registered with Qt, not that the connection is open.
    return !FConnectionName.isEmpty() && QSqlDatabase::contains(FConnectionName);
}

void TIDBEditDialog::SetSearchSQL(const QString& SQL)
{
    TIDBEdit::SetSearchSQL(SQL);
    // The base version runs first, then the same text goes to the query on this class's own
    // connection. SetCountSQL does the same for the count.
    FSearchQuery->SetSQL(SQL);
}

void TIDBEditDialog::SetCountSQL(const QString& SQL)
{
    TIDBEdit::SetCountSQL(SQL);
    FCountQuery->SetSQL(SQL);
}

void TIDBEditDialog::AssignTo(QObject* Dest) const
{
    // The base call copies the shared settings and throws for an unsuitable destination. A plain
    // TIDBEdit is accepted and simply gets no second connection.
    TIDBEdit::AssignTo(Dest);
    if (auto* d = qobject_cast<TIDBEditDialog*>(Dest))
        d->SetConnection(Connection());
}
