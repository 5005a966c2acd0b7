#include "Conexoes.h"

#include <atomic>
#include <cstdio>
#include <utility>
#include <vector>

#include <QSqlError>
#include <QSqlQuery>

#include "ComandoDireto.h"
#include "FirebirdLocal.h"
#include "IniFile.h"
#include "TabelaDeBloqueios.h"

namespace
{

const QString IniMinusculo = "C:\\lojamestre\\binarios\\lojamestre.ini";

QString novoNome(const char* conexao)
{
    static std::atomic<int> contador{0};
    return QString("pdv%1.%2").arg(++contador).arg(conexao);
}

QSqlDatabase criar(const QString& nome)
{
    return QSqlDatabase::addDatabase("QIBASE", nome);
}

// The files of these connections the embedded engine opens (no server named).
std::vector<std::string> arquivosLocais(std::initializer_list<const QSqlDatabase*> conexoes)
{
    std::vector<std::string> arquivos;
    for (const QSqlDatabase* conexao : conexoes)
        if (conexao->hostName().isEmpty())
            arquivos.push_back(conexao->databaseName().toStdString());
    return arquivos;
}

// Every file opened by the embedded engine must keep the lock folder rule (FirebirdLocal.h) and be
// a database the engine can read; one that cannot is not opened at all. The refusal names every
// file that fails.
void prepararLock(const std::vector<std::string>& arquivos)
{
    if (arquivos.empty())
        return;
    try {
        PrepararLockFirebird(arquivos);
        RecusarBancoIlegivel(arquivos);
    } catch (const EBancoDados&) {
        throw;
    } catch (const EZURoException& e) {
        throw EBancoDados(e.what());
    }
    // A table found stuck before would keep this attachment, and the till, waiting for good.
    if (const std::optional<TTabelaPresa> presa = TabelaAindaPresa(arquivos))
        throw EBancoDados(MensagemTabelaPresa(*presa));
}

} // namespace

TConexoes::TConexoes()
    : nomePrincipal_(novoNome("ConnectFirebird")), nomeTerminal_(novoNome("ConnectConfigPDV")),
      nomeOutro_(novoNome("DBoutro"))
{
    PrepararFirebird();
    criar(nomePrincipal_);
    criar(nomeTerminal_);
    criar(nomeOutro_);
}

TConexoes::~TConexoes()
{
    for (const QString& nome : {nomeOutro_, nomeTerminal_, nomePrincipal_}) {
        {
            QSqlDatabase conexao = QSqlDatabase::database(nome, false);
            persistencia::liberarComandosDiretos(conexao);
            if (conexao.isOpen())
                conexao.close();
        }
        QSqlDatabase::removeDatabase(nome);
    }
}

QSqlDatabase TConexoes::ConnectFirebird() const
{
    return QSqlDatabase::database(nomePrincipal_, false);
}
QSqlDatabase TConexoes::ConnectConfigPDV() const
{
    return QSqlDatabase::database(nomeTerminal_, false);
}
QSqlDatabase TConexoes::DBoutro() const
{
    return QSqlDatabase::database(nomeOutro_, false);
}

void TConexoes::Abrir(QSqlDatabase& conexao)
{
    if (conexao.isOpen())
        return;
    prepararLock(arquivosLocais({&conexao}));
    if (!conexao.open()) {
        const QSqlError erro = conexao.lastError();
        QString texto = erro.databaseText().trimmed();
        if (texto.isEmpty())
            texto = erro.text().trimmed();
        if (texto.isEmpty())
            texto = "Não foi possível conectar ao banco de dados \"" + conexao.databaseName() + "\".";
        // A file damaged after the check above (or in a way it cannot see) is told alike.
        if (const std::string ilegivel =
                BancoIlegivelSegundoOMotor(conexao.databaseName().toStdString(), texto.toStdString());
            !ilegivel.empty())
            throw EBancoDados(ilegivel);
        throw EBancoDados(texto.toStdString());
    }
}

void TConexoes::ConectarBancos()
{
    QSqlDatabase principal = ConnectFirebird();
    QSqlDatabase terminal = ConnectConfigPDV();
    persistencia::liberarComandosDiretos(principal);
    principal.close();
    ConfigurarConexao(principal, true, espera_);
    ConfigurarConexao(terminal, false, espera_);
    // Both files must share one lock folder: the terminal's is checked before the main one
    // opens, so a checkout that could not open both opens neither.
    const std::vector<std::string> locais = arquivosLocais({&principal, &terminal});
    prepararLock(locais);
    // The first attachment of the process may wait on a lock table: it is watched.
    if (primeiraAnexacao_ && !locais.empty())
        std::exchange(primeiraAnexacao_, {})(locais);
    Abrir(principal);
}

std::optional<QString> TConexoes::carregadboutro(QString* erro)
{
    const platform::TIniFile ini(CaminhoLocal(IniMinusculo).toStdString());
    if (ini.ReadInteger("DBIMPORTA", "USARIMPORTACAO", 0) != 1)
        return std::nullopt;

    const QString caminho = QString::fromStdString(ini.ReadString("DBIMPORTA", "CAMINHODB", ""));
    QSqlDatabase outro = DBoutro();
    persistencia::liberarComandosDiretos(outro);
    outro.close();
    outro.setHostName(QString());
    outro.setDatabaseName(CaminhoLocal(caminho));
    outro.setUserName("sysdba");
    outro.setPassword(SenhaBanco);
    try {
        Abrir(outro);
    } catch (const EBancoDados& e) {
        if (erro)
            *erro = QString::fromStdString(e.what());
    }
    return outro.isOpen() ? QString("DB Importação Conectado") : QString("DB Importação Desconectado");
}

void TConexoes::FecharConexoes()
{
    // The statements kept on a connection go before it closes.
    for (QSqlDatabase conexao : {ConnectConfigPDV(), ConnectFirebird()}) {
        persistencia::liberarComandosDiretos(conexao);
        conexao.close();
    }
}

std::unique_ptr<QSqlQuery> TConexoes::CriarQuery(bool principal)
{
    QSqlDatabase conexao = principal ? ConnectFirebird() : ConnectConfigPDV();
    Abrir(conexao);
    return std::make_unique<QSqlQuery>(conexao);
}

void LiberarQuery(std::unique_ptr<QSqlQuery>& query)
{
    if (!query)
        return;
    query->finish();
    query.reset();
}

int SondarAnexacao(const std::vector<std::string>& arquivos)
{
    try {
        PrepararFirebird();
        PrepararLockFirebird(arquivos);
        for (const std::string& arquivo : arquivos) {
            const QString nome = novoNome("Sonda");
            {
                QSqlDatabase conexao = criar(nome);
                conexao.setDatabaseName(QString::fromStdString(arquivo));
                conexao.setUserName(UsuarioBanco);
                conexao.setPassword(SenhaBanco);
                TConexoes::Abrir(conexao);
                conexao.close();
            }
            QSqlDatabase::removeDatabase(nome);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
