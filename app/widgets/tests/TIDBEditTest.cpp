/*
 * Drives the lookup edit against a demo Firebird database. A typed code fetches its description
 * into a second line edit, and a row picked in the search dialog fills the edit, the bound dataset
 * field and the description. The fixture builds that chain, and tests that search queue a callback
 * first, because the dialog blocks until it closes. The last two tests use bare edits for the
 * refusals of Execute and for the settings.
 */
#include "TIDBEdit.h"

#include <QApplication>
#include <QDate>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TestDatabases.h"
#include "WidgetTestSupport.h"

namespace
{

// The configuration window's CFOP edit over the demo main database.
class LookupEditTest : public ::testing::Test
{
  protected:
    LookupEditTest()
    {
        window = std::make_unique<QWidget>();
        edit = new TIDBEditDialog(window.get());
        edit->setObjectName("NFCE_CFOP");
        edit->setGeometry(20, 30, 100, 24);
        description = new QLineEdit(window.get());
        description->setGeometry(130, 30, 300, 24);
        // Each change of the code runs SQLdbSQL with the text bound to :CODIGO, and the DESCRICAO
        // column of the row found goes to the control in SQLdbFocusControl.
        edit->SQLdbFazBusca = true;
        edit->SQLdbSQL = {"SELECT * FROM CAD_CFOP", "WHERE", "CODIGO=:CODIGO"};
        edit->SQLdbCampoParametro = "CODIGO";
        edit->SQLdbCampoRetorno = "DESCRICAO";
        edit->SQLdbFocusControl = description;
        edit->SetConnectionDialog(env.mainDb());
        edit->SetConnection(env.mainDb());
        // The criteria of the dialog take the place of %WHERE%, so the marker has to stand where a
        // condition is valid, here after AND.
        edit->SearchQuery = {"SELECT * FROM CAD_CFOP", "WHERE", "OPERACAO='S'", "AND", "%WHERE%"};
        edit->SearchDialogFieldList = {
            {"CODIGO", "", "CFOP", "", 0, 0, TEstFieldType::eftInteger, true, TEstEmptyOperation::eoDefault,
             TEstSearchComparison::scEqual, TEstSearchCase::scMixed},
            {"DESCRICAO", "", "Nome:", "", 0, 0, TEstFieldType::eftString, true,
             TEstEmptyOperation::eoDefault, TEstSearchComparison::scContains, TEstSearchCase::scUpper},
        };
        edit->ButtonKeyClickBtn = QKeySequence(Qt::Key_F8);
        // The configuration row the edit is bound to.
        configuracao.SetFields({{"NFCE_CFOP", QMetaType::Int, 0, false}});
        configuracao.Open();
        // Insert and Post leave one stored row, so a chosen code has a record to be written to.
        configuracao.Insert();
        configuracao.Post();
        source.SetDataSet(&configuracao);
        edit->SetEditType(TAdvEditType::etNumeric);
        edit->SetDataSource(&source);
        edit->SetDataField("NFCE_CFOP");
        // Rows of this test with accents and an apostrophe.
        Insert("INSERT INTO CAD_CFOP (CODIGO, DESCRICAO, OPERACAO) VALUES (6108, ?, 'S')",
               "OPERAÇÃO DE TESTE ÁGIL");
        Insert("INSERT INTO CAD_CLIENTES (CODIGO, NOME) VALUES (90, ?)", "MARIA D'ÁVILA");
        window->resize(460, 100);
        window->show();
        // Key events and focus changes need an active window, so the focus is set only after the
        // window has been activated.
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        edit->setFocus(Qt::OtherFocusReason);
    }

    // The text is bound, so accents and apostrophes need no escaping. This is a method of its own
    // because the ASSERT macros need a function returning void and cannot stand in a constructor.
    // A failed insert is recorded, and the constructor carries on.
    void Insert(const char* sql, const QString& text)
    {
        QSqlQuery q(env.mainDb());
        ASSERT_TRUE(q.prepare(sql));
        q.addBindValue(text);
        ASSERT_TRUE(q.exec());
    }

    // Runs `drive` on the search dialog once it is shown modally.
    static void WhenSearchOpens(std::function<void(TFrmEstSearchDialog&)> drive)
    {
        // Call this before the key press or Execute that opens the dialog: the timer fires in the
        // event loop of the dialog, while the caller is still blocked.
        QTimer::singleShot(0, [drive] {
            auto* dialog = qobject_cast<TFrmEstSearchDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            drive(*dialog);
            // A failed ASSERT in `drive` leaves only `drive`, and some callbacks pick no row.
            // Rejecting the dialog here keeps the test from waiting forever.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    // Members are destroyed in reverse order: the window goes first, taking the edit with it, then
    // the source and the dataset, and the database environment last.
    pdvtest::TestEnvironment env;
    TDataSet configuracao;
    TDataSource source;
    std::unique_ptr<QWidget> window;
    // Owned by the window through its Qt parent, as is the description, so neither is deleted
    // here.
    TIDBEditDialog* edit;
    QLineEdit* description;
};

TEST_F(LookupEditTest, TypingACodeShowsItsDescription)
{
    TypeText(edit, "5102");
    EXPECT_EQ(description->text(), "VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS");
    TypeText(edit, "9");
    // "***" marks a code without a row. It also stands for an emptied edit and, further down, for
    // a query that fails.
    EXPECT_EQ(description->text(), "***");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(description->text(), "***");

    // The typed code is cut to SQLdbMaxLenght characters and upper-cased.
    edit->SQLdbSQL = {"SELECT CAST(:CODIGO AS VARCHAR(20)) AS DESCRICAO FROM RDB$DATABASE"};
    edit->SetEditType(TAdvEditType::etString);
    // The query echoes its parameter, so the description shows exactly what was bound: of twelve
    // letters the first ten arrive, in upper case.
    edit->SetText("abcdefghijkl");
    EXPECT_EQ(description->text(), "ABCDEFGHIJ");

    // The table does not exist, so the statement fails. The error must end as "***" and not reach
    // the code that set the text.
    edit->SQLdbSQL = {"SELECT * FROM TABELA_QUE_NAO_EXISTE WHERE X=:CODIGO"};
    edit->SetText("1");
    EXPECT_EQ(description->text(), "***");
}

TEST_F(LookupEditTest, F8SearchPicksARow)
{
    int clicks = 0;
    edit->OnClickBtn = [&](QObject*) { ++clicks; };
    WhenSearchOpens([](TFrmEstSearchDialog& dialog) {
        // The criterion is in lower case and the stored text in upper case. The field is declared
        // scUpper, so they match, including the accented letter.
        dialog.SetCriterion(0, {"DESCRICAO", TEstSearchComparison::scContains, "teste ágil", false});
        ASSERT_TRUE(dialog.RunSearch());
        ASSERT_EQ(dialog.RowCount(), 1);
        dialog.ChooseRow(0);
    });
    QTest::keyClick(edit, Qt::Key_F8);
    // One choice has to reach three places: the edit, the bound dataset field and the description.
    EXPECT_EQ(edit->Text(), "6108");
    EXPECT_EQ(configuracao.FieldValue("NFCE_CFOP").toInt(), 6108);
    EXPECT_EQ(description->text(), "OPERAÇÃO DE TESTE ÁGIL");
    // Result columns are found whatever the case of the name: "codigo" reads CODIGO.
    EXPECT_EQ(edit->ResultFieldAsInteger("codigo"), 6108);
    EXPECT_EQ(edit->ResultFieldAsString("OPERACAO"), "S");
    EXPECT_EQ(clicks, 1);

    // A cancelled search leaves the code and still raises OnClickBtn.
    WhenSearchOpens([](TFrmEstSearchDialog& dialog) { dialog.reject(); });
    QTest::keyClick(edit, Qt::Key_F8);
    EXPECT_EQ(edit->Text(), "6108");
    EXPECT_EQ(clicks, 2);
}

TEST_F(LookupEditTest, ValuesAreBoundNotQuoted)
{
    // An apostrophe and accents in a name, a date compared by day.
    edit->SearchQuery = {"SELECT CODIGO, NOME FROM CAD_CLIENTES WHERE %WHERE%"};
    edit->SearchDialogFieldList = {{"NOME", "", "Nome:", "", 0, 0, TEstFieldType::eftString, true,
                                    TEstEmptyOperation::eoDefault, TEstSearchComparison::scContains,
                                    TEstSearchCase::scUpper}};
    WhenSearchOpens([](TFrmEstSearchDialog& dialog) {
        // Inside a quoted SQL literal the apostrophe would end the text early, so this row is
        // found only if the value travels as a parameter.
        dialog.SetCriterion(0, {"NOME", TEstSearchComparison::scContains, "maria d'ávila", false});
        ASSERT_TRUE(dialog.RunSearch());
        ASSERT_EQ(dialog.RowCount(), 1);
        dialog.ChooseRow(0);
    });
    ASSERT_TRUE(edit->Execute());
    EXPECT_EQ(edit->ResultFieldAsString("NOME"), "MARIA D'ÁVILA");

    // ORDER BY follows the marker and a comment precedes it, so the criteria must be put in at
    // %WHERE% and cannot simply be appended.
    edit->SearchQuery = {
        "SELECT * FROM VIEW_PEDIDOSVENDAS WHERE EMPRESA=1 /*sempre empresa 1*/ AND STATUS = 'NAO' "
        "AND %WHERE% ORDER BY DATA DESC"};
    edit->SearchDialogFieldList = {
        {"CODIGO", "", "PEDIDO:", "", 0, 0, TEstFieldType::eftInteger, true, TEstEmptyOperation::eoDefault,
         TEstSearchComparison::scEqual, TEstSearchCase::scMixed},
        {"DATA", "", "DATA:", "", 0, 0, TEstFieldType::eftDateTime, true, TEstEmptyOperation::eoDefault,
         TEstSearchComparison::scEqual, TEstSearchCase::scMixed},
        {"VLR_TOTAL", "", "VALOR TOTAL:", "###,##0.00", 0, 0, TEstFieldType::eftFloat, false,
         TEstEmptyOperation::eoDefault, TEstSearchComparison::scEqual, TEstSearchCase::scMixed},
    };
    const QString yesterday = QDate::currentDate().addDays(-1).toString("dd/MM/yyyy");
    WhenSearchOpens([yesterday](TFrmEstSearchDialog& dialog) {
        // The date is entered as text in day/month/year form, and the search has to turn it into a
        // date value before comparing.
        dialog.SetCriterion(0, {"DATA", TEstSearchComparison::scEqual, yesterday, false});
        ASSERT_TRUE(dialog.RunSearch());
        ASSERT_EQ(dialog.RowCount(), 1);
        dialog.ChooseRow(0);
    });
    ASSERT_TRUE(edit->Execute());
    EXPECT_EQ(edit->ResultFieldAsInteger("CODIGO"), 3);
    EXPECT_EQ(edit->ResultFieldAsDateTime("DATA").date(), QDate::currentDate().addDays(-1));
    EXPECT_GE(edit->ResultFieldAsFloat("VLR_TOTAL", 0.0), 0.0);
    // With a default argument a missing column gives that default; without one, as in the next
    // check, it throws.
    EXPECT_EQ(edit->ResultFieldAsInteger("NAO_EXISTE", 0), 0);
    EXPECT_THROW(edit->ResultFieldAsString("NAO_EXISTE"), EEstSearchDialogException);
}

TEST_F(LookupEditTest, MaxNeedsACountAndLimitsTheRows)
{
    // A row limit needs a query to count with. Execute must throw before the dialog opens, as no
    // callback is queued here to close it.
    edit->Max = 1;
    try {
        edit->Execute();
        FAIL() << "no error";
    } catch (const EEstSearchDialogException& e) {
        EXPECT_STREQ(e.what(), "No count query is defined for the search dialog");
    }
    edit->CountQuery = {"SELECT COUNT(*) FROM CAD_CFOP WHERE OPERACAO='S' AND %WHERE%"};
    WhenSearchOpens([](TFrmEstSearchDialog& dialog) {
        // Without a criterion the count includes at least 5102 and 6108, which is over the limit
        // of 1, so no row is loaded. The criterion below brings the count down to 1 and the search
        // runs.
        EXPECT_FALSE(dialog.RunSearch());
        EXPECT_EQ(dialog.RowCount(), 0);
        dialog.SetCriterion(0, {"CODIGO", TEstSearchComparison::scEqual, "5102", false});
        EXPECT_TRUE(dialog.RunSearch());
        EXPECT_EQ(dialog.RowCount(), 1);
    });
    // The callback picks no row, so the dialog is rejected and Execute reports false although the
    // last search found one.
    EXPECT_FALSE(edit->Execute());
}

// The cases share one edit and build on each other: each setup supplies what the case before
// lacked, so the next check in Execute is the one that refuses. Their order must stay connection,
// fields, query.
TEST(TIDBEditSettings, ExecuteRefusesWhatCannotRun)
{
    QWidget owner;
    TIDBEditDialog edit(&owner);
    const struct {
        const char* name;
        std::function<void()> setup;
        const char* message;
    } cases[] = {
        {"no connection", [] {}, "Conexão Inválida"},
        {"no searchable field",
         [&] {
             QSqlDatabase::addDatabase("QIBASE", "sem_conexao_real");
             // The false argument keeps database() from opening the connection. A registered but
             // closed one is enough to get past the first check.
             edit.SetConnection(QSqlDatabase::database("sem_conexao_real", false));
         },
         "No search fields are defined for the search dialog"},
        {"no search query",
         [&] {
             TEstSearchDialogField campo;
             campo.FieldName = "CODIGO";
             edit.SearchDialogFieldList = {campo};
         },
         "No search query is defined for the search dialog"},
    };
    for (const auto& c : cases) {
        c.setup();
        try {
            edit.Execute();
            ADD_FAILURE() << c.name;
        } catch (const EEstSearchDialogException& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.message)) << c.name;
        }
    }
    QSqlDatabase::removeDatabase("sem_conexao_real");
}

TEST(TIDBEditSettings, CriteriaCountsRegistryPathsAndAssign)
{
    QWidget owner;
    TIDBEditDialog a(&owner);
    TIDBEditDialog b(&owner);
    a.setObjectName("CFOP_NFCE");
    b.setObjectName("CFOP_SAT");
    a.SetCriteriaCount(3);
    EXPECT_EQ(a.MaxCriteria(), 3);
    // The maximum also caps the current count, so 3 drops to 2. A count of 0 is raised to 1, so
    // there is at least one criterion.
    a.SetMaxCriteria(2);
    EXPECT_EQ(a.CriteriaCount(), 2);
    a.SetCriteriaCount(0);
    EXPECT_EQ(a.CriteriaCount(), 1);

    EXPECT_NE(a.FullRegistryPath(), b.FullRegistryPath());
    EXPECT_TRUE(a.FullRegistryPath().startsWith("Software\\Ziravari\\"));
    EXPECT_TRUE(a.FullRegistryPath().endsWith("\\LastSearch\\QWidget\\CFOP_NFCE"));
    // A path set by hand replaces the whole default prefix, LastSearch included. The class of the
    // owner and the object name still follow, which keeps edits with different names apart.
    a.RegistryPath = "Loja";
    EXPECT_EQ(a.FullRegistryPath(), "Loja\\QWidget\\CFOP_NFCE");

    a.DialogCaption = "Pesquisa de CFOP";
    a.Max = 50;
    a.AssignTo(&b);
    EXPECT_EQ(b.DialogCaption, "Pesquisa de CFOP");
    EXPECT_EQ(b.Max, 50);
    EXPECT_EQ(b.MaxCriteria(), 2);
    // The target has to be an edit of this kind; a plain QWidget ends in std::bad_cast.
    EXPECT_THROW(a.AssignTo(&owner), std::bad_cast);
}

} // namespace
