/*
 * Edits the single CONFIGURACAO row as text, without widgets, and holds the helpers around that
 * window. Abrir copies the row into FOriginal and each column's type into FTipos; Definir puts
 * edits in FAtual and their order in FOrdem; Alteradas compares the two, and Recusada and Gravar
 * convert its result through the same LerValorColuna. Abrir has to run before Definir, which
 * accepts only columns it found. The free functions handle the order-import keys, the printer and
 * port lists, and the reload that applies a saved row to the running checkout.
 */
#include "ConfigurarSistema.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "AppFuncoes.h"
#include "AppGetConnect.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "FirebirdLocal.h"
#include "IniFile.h"
#include "Money.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "ZURoException.h"
#include "ZURoPosPrinterTypes.h"

namespace
{

using T = TTipoCampoConfig;

// The labels are UTF-8 and accented, the stored values plain ASCII: "Não" is shown, "NAO" is
// written.
const std::vector<TOpcaoConfig> kSimNaoTexto = {{"Sim", "SIM"}, {"Não", "NAO"}};

// Builds the field table once for Campos(). Column names must be upper case, because Abrir stores
// its keys in upper case and lookups are exact.
std::vector<TCampoConfig> MontarCampos()
{
    std::vector<TCampoConfig> c;
    // Adds a run of free-text fields. The names are string literals, so keeping bare pointers to
    // them in the table is valid for the whole run.
    auto texto = [&c](std::initializer_list<const char*> colunas) {
        for (const char* coluna : colunas)
            c.push_back({coluna, T::Texto, {}});
    };
    // "Dados da Empresa"
    texto({"NOME", "NOMEFANTASIA", "CNPJ", "IE", "IM", "CNAE", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO",
           "CEP", "CIDADE", "IDCIDADE", "UF", "IDUF", "FONE", "CONTATO", "SITE", "EMAIL"});
    // A single choice: a row holding any other value gets -1 from IndiceOpcao and keeps that value
    // unless the operator picks this one.
    c.push_back({"REGIME_TRIB", T::Escolha, {{"1 - Simples Nacional", "1"}}});
    texto({"REGIME_TRIBALIQUOT", "ALIQPIS", "ALIQCOFINS"});
    // GetInformacoes turns only the value "2" into its contingency flag; the other four leave it
    // off.
    c.push_back(
        {"NFE_FORMAEMISSAO",
         T::Escolha,
         {{"Normal", "1"}, {"Contingência (offline)", "2"}, {"SCAN", "3"}, {"EPEC", "4"}, {"FSDA", "5"}}});
    c.push_back({"NFE_AMBIENTE", T::Escolha, {{"Produção (Real)", "0"}, {"Homologação (Teste)", "1"}}});
    // The hidden ISSQN group.
    c.push_back({"REGTRIBISSQN",
                 T::Escolha,
                 {{"0 - Nenhum", "0"},
                  {"1 - Microempresa Municipal", "1"},
                  {"2 - Estimativa", "2"},
                  {"3 - Sociedade de Profissionais", "3"},
                  {"4 - Cooperativa", "4"},
                  {"5 - Microempresário Individual (MEI)", "5"},
                  {"6 - Microempresário e Empresa de Pequeno Porte (ME EPP)", "6"}}});
    c.push_back({"INDRATISSQN", T::Escolha, {{"Sim", "0"}, {"Não", "1"}}});
    // "Parâmetros Operacionais"
    texto({"EMAIL_SMTPHOST", "EMAIL_SMTPPORTA", "EMAIL_USUARIO", "EMAIL_SENHA"});
    c.push_back({"EMAIL_SSLTSL", T::SimNao, {}});
    texto({"EMAIL_POP3HOST", "EMAIL_POP3PORTA", "EMAIL_NOME"});
    c.push_back({"NFE_ENVIAREMAIL", T::SimNao, {}});
    texto({"NFE_CERTIFICADO_LOCAL", "NFE_CERTIFICADO_SENHA", "NFE_CERTIFICADO_NUMSERIE"});
    c.push_back(
        {"SSL_TIPO", T::Escolha, {{"OpenSSL", "OPENSSL"}, {"WinCrypt", "WINCRYPT"}, {"Capicom", "CAPICOM"}}});
    c.push_back({"TSL_TIPO", T::Escolha, {{"LT_ALL", "LT_ALL"}, {"LT_TLSV1_2", "LT_TLSV1_2"}}});
    texto({"RESPTEC_CNPJ", "RESPTEC_XCONTATO", "RESPTEC_FONE", "RESPTEC_EMAIL", "RESPTEC_IDCSRT",
           "RESPTEC_CSRT"});
    // "NFC-e | SAT / MF-e"
    texto({"NFCE_SEQUENCIA", "NFCE_IDCSC", "NFCE_CSC", "NFCE_CFOP"});
    c.push_back({"NFCE_QRCODE", T::Escolha, {{"1.00", "1"}, {"2.00", "2"}}});
    c.push_back({"SATMODELO",
                 T::Escolha,
                 {{"satNenhum", "0"},
                  {"satDinamico_cdecl", "1"},
                  {"satDinamico_stdcall", "2"},
                  {"mfe_Integrador_XML", "3"}}});
    c.push_back({"SATQRCODELATERAL", T::Escolha, kSimNaoTexto});
    c.push_back({"SATLOGOLATERAL", T::Escolha, kSimNaoTexto});
    texto({"SATCODATIV", "SATDLL", "SAT_CFOP", "MFE_CHAVEACESSO", "SATASSINATURA", "MODELOESCPOS",
           "PORTAESCPOS"});
    // Stored as "S" or "N", unlike the "SIM"/"NAO" pair above: GetInformacoes opens the drawer
    // only on an exact "S".
    c.push_back({"ABRIRGAVETA", T::Escolha, {{"Sim", "S"}, {"Não", "N"}}});
    c.push_back({"SATNFCE", T::Escolha, {{"NFC-e", "NFCE"}, {"SAT CF-e", "SAT"}}});
    c.push_back({"NFCE_DANFE", T::Escolha, {{"Tela (formato A4)", "TELA"}, {"Bobina (40 colunas )", "PDV"}}});
    // GetInformacoes compares with "FISCAL" exactly, so another value, or none, means non-fiscal.
    c.push_back({"PDVTIPOFISCAL", T::Escolha, {{"Fiscal", "FISCAL"}, {"Não Fiscal", "NAOFISCAL"}}});
    return c;
}

// Decides which columns are checked and converted; a column of a type not listed here is stored as
// typed.
bool Numerico(int tipo)
{
    return tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::Short ||
           tipo == QMetaType::Double || tipo == QMetaType::Float;
}

// The stored value as the window shows it.
QString TextoColuna(const QVariant& valor)
{
    if (valor.isNull())
        return {};
    const int tipo = valor.metaType().id();
    if (tipo == QMetaType::Double || tipo == QMetaType::Float) {
        // Six fixed decimals, then the padding is cut: 2.5 becomes "2,500000" and ends as "2,5";
        // 1234.5 loses its grouping dot and ends as "1234,5".
        QString t = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor.toDouble(), 'f', 6);
        t.remove(QLocale(QLocale::Portuguese, QLocale::Brazil).groupSeparator());
        // The test for a comma protects whole numbers: "100,000000" shrinks to "100," and then
        // "100", where the loop stops before eating the zeros of the hundred.
        while (t.contains(',') && (t.endsWith('0') || t.endsWith(',')))
            t.chop(1);
        return t;
    }
    return valor.toString();
}

// The window's decimal columns are the company's rates, in percent; the
// checkout keeps a rate with four decimals.
constexpr int kCasasAliquota = 4;
// The limit itself is accepted: "100" passes and "100,0001" is refused.
const Money kAliquotaMaxima = Money(100);

// Decimals of a number's text, trailing zeros aside ("1,2500" has 2).
int CasasDecimais(const QString& numero)
{
    // The last separator of either kind counts, so "1.000,5" has one decimal, not four.
    const qsizetype separador =
        std::max(numero.lastIndexOf(QLatin1Char(',')), numero.lastIndexOf(QLatin1Char('.')));
    if (separador < 0)
        return 0;
    QString casas = numero.mid(separador + 1);
    while (casas.endsWith(QLatin1Char('0')))
        casas.chop(1);
    return static_cast<int>(casas.size());
}

// The operator's text as the column takes it; the refusal's message in
// `recusa` when the column does not take it.
QVariant LerValorColuna(const QString& coluna, const QString& texto, int tipo, QString& recusa)
{
    const QString t = texto.trimmed();
    // Text columns keep the operator's spaces; trimming applies to numbers only.
    if (!Numerico(tipo))
        return texto;
    // An emptied number becomes a NULL of the column's own type, not zero.
    if (t.isEmpty())
        return QVariant(QMetaType(tipo));
    const QString invalido = QStringLiteral("'%1' não é um valor válido para %2.").arg(t, coluna);
    if (tipo == QMetaType::Double || tipo == QMetaType::Float) {
        // Read as every amount typed in the checkout: the last "," or "." is
        // the decimal separator ("0.65" and "0,65" alike), earlier ones group
        // thousands.
        Money taxa;
        if (!Money::TryParse(t.toStdString(), taxa)) {
            recusa = invalido;
            return {};
        }
        // The decimals are counted on the typed text: "0,650000" passes because its trailing zeros
        // do not count, while "0,12345" is refused.
        if (taxa.IsNegative() || taxa > kAliquotaMaxima || CasasDecimais(t) > kCasasAliquota) {
            recusa = QStringLiteral("'%1' não é um valor válido para %2: informe de 0 a 100, com até %3 "
                                    "casas decimais.")
                         .arg(t, coluna)
                         .arg(kCasasAliquota);
            return {};
        }
        return taxa.ToDouble();
    }
    bool ok = false;
    // Whole numbers take no decimal part, so "2.5" in an integer column is refused rather than
    // rounded.
    const qlonglong n = t.toLongLong(&ok);
    // What the column's integer type holds.
    const qlonglong maximo = tipo == QMetaType::Short ? std::numeric_limits<qint16>::max()
                             : tipo == QMetaType::Int ? std::numeric_limits<qint32>::max()
                                                      : std::numeric_limits<qlonglong>::max();
    // The lower bound is written as -maximo - 1 so that it also fits the widest type without
    // overflow. For a Short column maximo is 32767: -32768 is accepted and 32768 refused.
    if (!ok || n > maximo || n < -maximo - 1) {
        recusa = invalido;
        return {};
    }
    return n;
}

} // namespace

// The table is built on the first call and kept until the program ends, so pointers returned by
// Campo() stay valid.
const std::vector<TCampoConfig>& TConfigurarSistema::Campos()
{
    static const std::vector<TCampoConfig> campos = MontarCampos();
    return campos;
}

// Exact, case-sensitive search; nullptr when the window has no such field, so callers must test
// the result.
const TCampoConfig* TConfigurarSistema::Campo(const QString& coluna)
{
    for (const TCampoConfig& c : Campos())
        if (coluna == QLatin1String(c.Coluna))
            return &c;
    return nullptr;
}

// Compares the stored text character by character: for NFE_AMBIENTE "1" gives position 1, while
// "01" gives -1.
int TConfigurarSistema::IndiceOpcao(const TCampoConfig& campo, const QString& valor)
{
    for (size_t i = 0; i < campo.Opcoes.size(); ++i)
        if (valor == QString::fromUtf8(campo.Opcoes[i].Valor))
            return static_cast<int>(i);
    return -1;
}

// Only keeps a handle to the connection; nothing is read until Abrir().
TConfigurarSistema::TConfigurarSistema(QSqlDatabase conexao) : FConexao(std::move(conexao)) {}

// Reloads everything from the database. Pending edits are dropped, but only after the SELECT has
// succeeded, so a failed read leaves the previous state as it was.
void TConfigurarSistema::Abrir()
{
    TConexoes::Abrir(FConexao);
    QSqlQuery q(FConexao);
    if (!q.exec(QStringLiteral("SELECT * FROM CONFIGURACAO")))
        throw EBancoDados(q.lastError().text().toStdString());
    FOriginal.clear();
    FAtual.clear();
    FTipos.clear();
    FOrdem.clear();
    // Taken before the first next(): the record already describes the columns, so FTipos is filled
    // even when the table is empty and a new row can be edited.
    const QSqlRecord registro = q.record();
    for (int i = 0; i < registro.count(); ++i)
        FTipos[registro.fieldName(i).toUpper()] = registro.field(i).metaType().id();
    FNovo = !q.next();
    if (FNovo) {
        // A new row starts with two pending values. They are listed in FOrdem too, so they go into
        // the INSERT even if the operator types nothing.
        FAtual[QStringLiteral("IDPAIS")] = QStringLiteral("1058");
        FAtual[QStringLiteral("NOMEPAIS")] = QStringLiteral("BRASIL");
        FOrdem << QStringLiteral("IDPAIS") << QStringLiteral("NOMEPAIS");
    } else {
        for (int i = 0; i < registro.count(); ++i)
            FOriginal[registro.fieldName(i).toUpper()] = TextoColuna(q.value(i));
        // DANFEREPORT has to be a column of the table, since at() throws on a missing key; a NULL
        // in it gives an empty text.
        FTipoDANFE = FOriginal.at(QStringLiteral("DANFEREPORT"));
    }
    // The values are already copied into the maps, so the query is released before the
    // connection's transaction is started and committed.
    q.finish();
    if (FConexao.transaction())
        FConexao.commit();
}

// A pending edit hides the stored value, even when the edit is an empty text; a column known to
// neither map reads as empty.
QString TConfigurarSistema::Valor(const QString& coluna) const
{
    if (auto a = FAtual.find(coluna); a != FAtual.end())
        return a->second;
    if (auto o = FOriginal.find(coluna); o != FOriginal.end())
        return o->second;
    return {};
}

void TConfigurarSistema::Definir(const QString& coluna, const QString& texto)
{
    // Besides catching a wrong name, this keeps unknown names out of the SQL that Gravar builds by
    // joining column names.
    if (!FTipos.count(coluna))
        throw EZURoException(("Campo " + coluna + " não encontrado.").toStdString());
    FAtual[coluna] = texto;
    // A column keeps its first place when edited again. FOrdem and FAtual must hold the same
    // columns, because other methods call FAtual.at() for each name in FOrdem.
    if (!FOrdem.contains(coluna))
        FOrdem << coluna;
}

// Typing a value back undoes the change: "2,5" edited to "3" and then to "2,5" is not listed. The
// comparison is on text, so "2,50" against a stored "2,5" does count as a change.
QStringList TConfigurarSistema::Alteradas() const
{
    QStringList alteradas;
    for (const QString& coluna : FOrdem) {
        auto o = FOriginal.find(coluna);
        const QString antes = o == FOriginal.end() ? QString() : o->second;
        // For a new row each column set is listed, even an empty one, since there is no stored row
        // to compare with.
        if (FNovo || FAtual.at(coluna) != antes)
            alteradas << coluna;
    }
    return alteradas;
}

// FOriginal is left alone, so Valor() shows the stored texts again without another read. A new row
// gets back the two starting values that Abrir gave it.
void TConfigurarSistema::Cancelar()
{
    FAtual.clear();
    FOrdem.clear();
    if (FNovo) {
        FAtual[QStringLiteral("IDPAIS")] = QStringLiteral("1058");
        FAtual[QStringLiteral("NOMEPAIS")] = QStringLiteral("BRASIL");
        FOrdem << QStringLiteral("IDPAIS") << QStringLiteral("NOMEPAIS");
    }
}

std::optional<TRecusaConfig> TConfigurarSistema::Recusada() const
{
    for (const QString& coluna : Alteradas()) {
        // Declared inside the loop because LerValorColuna writes it only on refusal; it must be
        // empty before each column.
        QString recusa;
        LerValorColuna(coluna, FAtual.at(coluna), FTipos.at(coluna), recusa);
        if (!recusa.isEmpty())
            return TRecusaConfig{coluna, recusa};
    }
    return std::nullopt;
}

// Converts, writes, commits, and only then moves the edits into FOriginal. Whatever fails earlier
// throws with FAtual and FOrdem untouched, so the operator can correct the value and save again.
bool TConfigurarSistema::Gravar()
{
    const QStringList colunas = Alteradas();
    if (colunas.isEmpty())
        return false;
    // All values are converted before any SQL runs, so one bad number stops the whole save.
    std::vector<QVariant> valores;
    for (const QString& coluna : colunas) {
        QString recusa;
        valores.push_back(LerValorColuna(coluna, FAtual.at(coluna), FTipos.at(coluna), recusa));
        if (!recusa.isEmpty())
            throw EZURoException(recusa.toStdString());
    }

    // Values and column names follow the order of `colunas`, which pairs each "?" with its value.
    // Changing FONE and then CEP gives "UPDATE CONFIGURACAO SET FONE = ?, CEP = ?".
    QString sql;
    if (FNovo) {
        QStringList marcas;
        for (int i = 0; i < colunas.size(); ++i)
            marcas << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO CONFIGURACAO (%1) VALUES (%2)")
                  .arg(colunas.join(", "), marcas.join(", "));
    } else {
        QStringList atribuicoes;
        for (const QString& coluna : colunas)
            atribuicoes << coluna + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE CONFIGURACAO SET ") + atribuicoes.join(", ");
    }
    TConexoes::Abrir(FConexao);
    FConexao.transaction();
    QSqlQuery q(FConexao);
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        // The database's own message is preferred; the general error text is used when it gave
        // none. It is copied before finish() and rollback().
        const QString erro =
            q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
        q.finish();
        FConexao.rollback();
        throw EZURoException(erro.toStdString());
    }
    q.finish();
    if (!FConexao.commit())
        throw EZURoException(FConexao.lastError().text().toStdString());
    // The typed text becomes the stored text as it stands: "2,50" stays "2,50" here until the next
    // Abrir reformats it. Columns typed back to their old value are copied too, which changes
    // nothing.
    for (const QString& coluna : FOrdem)
        FOriginal[coluna] = FAtual.at(coluna);
    FAtual.clear();
    FOrdem.clear();
    // From here on the row exists, so the next save is an UPDATE.
    FNovo = false;
    return true;
}

// --- order import ---

TConfigImportacao LerConfigImportacao()
{
    const platform::TIniFile ini(CaminhoIni().toStdString());
    TConfigImportacao c;
    c.Caminho = QString::fromStdString(ini.ReadString("DBIMPORTA", "CAMINHODB", ""));
    c.Usar = ini.ReadBool("DBIMPORTA", "USARIMPORTACAO", true);
    return c;
}

void GravarConfigImportacao(const TConfigImportacao& config)
{
    platform::TIniFile ini(CaminhoIni().toStdString());
    const std::string caminho = config.Caminho.toStdString();
    // A missing key and an empty one both read as "", so existence is tested separately; otherwise
    // an empty path would never create the key.
    if (!ini.ValueExists("DBIMPORTA", "CAMINHODB") || ini.ReadString("DBIMPORTA", "CAMINHODB", "") != caminho)
        ini.WriteString("DBIMPORTA", "CAMINHODB", caminho);
    // Compared as text, so a flag stored in another spelling than "1" or "0" is rewritten.
    const std::string usar = config.Usar ? "1" : "0";
    if (!ini.ValueExists("DBIMPORTA", "USARIMPORTACAO") ||
        ini.ReadString("DBIMPORTA", "USARIMPORTACAO", "") != usar)
        ini.WriteString("DBIMPORTA", "USARIMPORTACAO", usar);
}

bool TestarConexaoImportacao(const QString& caminho)
{
    static std::atomic<int> contador{0};
    // A fresh name for each test, because addDatabase with a name already in use would replace
    // that connection.
    const QString nome = QStringLiteral("TesteImportacao%1").arg(++contador);
    bool aberta = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        db.setDatabaseName(CaminhoLocal(caminho));
        db.setUserName(QStringLiteral("sysdba"));
        db.setPassword(QString::fromLatin1(SenhaBanco));
        // A blank path is not tried and counts as not opened.
        if (!caminho.trimmed().isEmpty()) {
            try {
                // Has to come before open(), and a failure here skips the open.
                PrepararLockFirebird(db.databaseName().toStdString());
                aberta = db.open();
            } catch (const EZURoException&) {
                // Its lock folder cannot be this process's: it is not opened here.
            }
        }
        db.close();
    }
    // Qt requires that no QSqlDatabase handle to the connection is left when it is removed, hence
    // the inner block that ends the life of `db` first.
    QSqlDatabase::removeDatabase(nome);
    return aberta;
}

// --- receipt printer lists ---

QStringList ModelosImpressora()
{
    // The position in the list equals the enumerator's value; the loop relies on ppExterno being
    // the last one.
    QStringList modelos;
    for (int i = 0; i <= static_cast<int>(TZURoPosPrinterModelo::ppExterno); ++i)
        modelos << QString::fromStdString(NomeModeloPosPrinter(static_cast<TZURoPosPrinterModelo>(i)));
    return modelos;
}

const QStringList& PortasExemplo()
{
    static const QStringList exemplos = {QStringLiteral("c:\\temp\\ecf.txt"),
                                         QStringLiteral("LPT1"),
                                         QStringLiteral("LPT2"),
                                         QStringLiteral("\\\\localhost\\Epson"),
                                         QStringLiteral("TCP:192.168.0.31:9100"),
                                         QStringLiteral("/dev/ttyS0"),
                                         QStringLiteral("/dev/ttyS1"),
                                         QStringLiteral("/dev/ttyUSB0"),
                                         QStringLiteral("/dev/ttyUSB1"),
                                         QStringLiteral("/tmp/ecf.txt")};
    return exemplos;
}

QStringList PortasImpressora(const QStringList& seriais, const QString& armazenada,
                             const QStringList& impressoras)
{
    // Repeats are kept: serial COM3, stored LPT1 and printer Caixa give "COM3", "LPT1",
    // "RAW:Caixa" and then the examples, where LPT1 appears again.
    QStringList portas = seriais;
    if (!armazenada.trimmed().isEmpty())
        portas << armazenada;
    for (const QString& impressora : impressoras)
        portas << QStringLiteral("RAW:") + impressora;
    portas << PortasExemplo();
    return portas;
}

// --- reload ---

QStringList RecarregarConfiguracao(TContextoPrincipal& contexto,
                                   const std::function<void()>& atualizarCaption)
{
    QStringList erros;
    // Runs one step and turns its exception into a line of the result, so an empty list means that
    // no step threw.
    auto passo = [&erros](const std::function<void()>& acao) {
        try {
            acao();
        } catch (const std::exception& e) {
            erros << QString::fromUtf8(e.what());
        }
    };
    // Runs first because the later steps work from the settings it loads, such as NFESSLTipo and
    // NFETSL_TIPO below. If it fails, they still run with whatever Configuracao holds at that
    // point.
    passo([&] { contexto.GetInformacoes(); });
    passo([&] {
        if (contexto.ServicosFiscais)
            contexto.ServicosFiscais->SetCertificado();
    });
    passo([&] {
        if (contexto.ServicosFiscais)
            contexto.ServicosFiscais->NFCePreparaImpressora();
    });
    passo([&] {
        if (atualizarCaption)
            atualizarCaption();
    });
    passo([&] {
        if (contexto.ZURoNFe1)
            ConfigurarSSLLib(*contexto.ZURoNFe1, contexto.Configuracao.NFESSLTipo);
    });
    passo([&] {
        if (contexto.ZURoNFe1)
            ConfigurarSSLType(*contexto.ZURoNFe1, contexto.Configuracao.NFETSL_TIPO);
    });
    return erros;
}
