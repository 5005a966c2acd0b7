// What the cashier sees while the checkout opens its databases, and when it cannot: the status
// note before the first attachment, a lock table left taken by a killed process told over the
// window with its cause and remedy (never a silent wait), and a second start whose running
// checkout does not answer told on screen.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <iterator>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocalServer>
#include <QLockFile>
#include <QTimer>

#include "AberturaDosBancos.h"
#include "Conexoes.h"
#include "FStatus.h"
#include "FirebirdLocal.h"
#include "FPrincipal.h"
#include "InstanciaUnica.h"
#include "RespondedorVenda.h"
#include "SegundoInicio.h"
#include "TabelaPresa.h"
#include "TestDatabases.h"

namespace
{

using janelateste::Mensagem;

std::string Ler(const std::string& arquivo)
{
    std::ifstream entrada(arquivo);
    return std::string(std::istreambuf_iterator<char>(entrada), {});
}

class AberturaDosBancosTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    // The checkout's start as main makes it: the first attachment made by the program's probe.
    void VigiarComoOPrograma(TOpcoesAbertura opcoes = {.programaSonda = QStringLiteral(PDV_BINARY_DIR "/bin/pdv")})
    {
        prepararConexoes_ = [opcoes](TConexoes& conexoes) {
            conexoes.DefinirPrimeiraAnexacao(
                [opcoes](const std::vector<std::string>& arquivos) { EsperarPrimeiraAnexacao(arquivos, opcoes); });
        };
        // What the status window says while the window is being made.
        QObject::connect(&olhar_, &QTimer::timeout, [this] {
            if (TFrmStatus* status = FrmStatus(); status && !notas_.contains(status->lblStatus->text()))
                notas_ << status->lblStatus->text();
        });
        olhar_.start(10);
    }
    QTimer olhar_;
    QStringList notas_;
};

TEST_F(AberturaDosBancosTest, SaudavelAbreComANotaNaTela)
{
    Preparar({});
    VigiarComoOPrograma();
    Abrir();
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.texto.toStdString();
    EXPECT_TRUE(janela_->InicioConcluido());
    EXPECT_EQ(notas_, QStringList{QString::fromUtf8(kAbrindoBanco)});
    EXPECT_EQ(FrmStatus(), nullptr);
}

// A first attachment that only takes long (here the probe waits until the test has seen the
// note) is never ended: the note says once that the machine is busy, and the checkout opens.
TEST_F(AberturaDosBancosTest, DemoraSoAvisaEContinuaEsperando)
{
    Preparar({});
    const std::string solta = env_->root() + "/solta";
    const std::string lenta = env_->root() + "/sonda-lenta";
    std::ofstream(lenta) << "#!/bin/sh\nwhile [ ! -e '" << solta << "' ]; do sleep 0.05; done\nexec '" PDV_BINARY_DIR
                            "/bin/pdv' \"$@\"\n";
    std::filesystem::permissions(lenta, std::filesystem::perms::owner_all);
    // Each look at the clock an hour later than the one before.
    auto relogio = std::make_shared<std::chrono::steady_clock::time_point>();
    VigiarComoOPrograma({.programaSonda = QString::fromStdString(lenta), .agora = [relogio] {
                             return *relogio += std::chrono::hours(1);
                         }});
    QTimer soltar;
    QObject::connect(&soltar, &QTimer::timeout, [&] {
        if (notas_.contains(QString::fromUtf8(kAbrindoBancoDemora)))
            std::ofstream{solta};
    });
    soltar.start(10);
    Abrir();
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.texto.toStdString();
    EXPECT_TRUE(janela_->InicioConcluido());
    EXPECT_EQ(notas_, (QStringList{QString::fromUtf8(kAbrindoBanco), QString::fromUtf8(kAbrindoBancoDemora)}));
}

// Another process has the terminal database open, and a process killed while it held that
// file's lock table left it taken: the checkout does not wait for good, it says why and what
// to do over its window, and opens nothing. Once that process is killed too, it opens.
TEST_F(AberturaDosBancosTest, TabelaPresaDitaSobreAJanela)
{
    Preparar({});
    const std::string terminal = env_->path(pdvtest::Database::Terminal);
    pdvtest::TSegurandoBanco segurando = pdvtest::SegurarBanco(terminal, env_->root() + "/segurando.out");
    struct Largar {
        pdvtest::TSegurandoBanco& s;
        ~Largar() { pdvtest::LargarBanco(s); }
    } largar{segurando};
    ASSERT_TRUE(segurando.anexado) << Ler(env_->root() + "/segurando.out");
    ASSERT_EQ(pdvtest::PrenderTabelaDeBloqueios(terminal, PastaBloqueiosFirebird), "");

    VigiarComoOPrograma();
    const auto inicio = std::chrono::steady_clock::now();
    Abrir();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
    EXPECT_EQ(notas_, QStringList{QString::fromUtf8(kAbrindoBanco)});
    // Told once at the start, instead of waiting on it.
    ASSERT_EQ(mensagens_.size(), 1u);
    const QString texto = mensagens_.front().texto;
    EXPECT_EQ(mensagens_.front().titulo, QStringLiteral("Atenção"));
    EXPECT_TRUE(mensagens_.front().sobreAJanela);
    for (const QString& parte :
         {QStringLiteral("O banco de dados \"%1\" não abre").arg(QString::fromStdString(terminal)),
          QStringLiteral("tabela de bloqueios"), QStringLiteral("Encerre com SIGKILL todos os processos"),
          QStringLiteral("fuser -v \"%1\"").arg(QString::fromStdString(terminal)),
          QStringLiteral("ou reinicie a máquina")})
        EXPECT_TRUE(texto.contains(parte)) << parte.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(janela_->InicioConcluido());
    EXPECT_EQ(janela_->lblstatuscaixa->text().toStdString(), "CAIXA INDISPONÍVEL");

    // The process that had the file open killed as the message says: nobody waits on the table
    // any more, though its file still holds the dead lock, and the next start opens.
    pdvtest::LargarBanco(segurando);
    mensagens_.clear();
    notas_.clear();
    Abrir();
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.texto.toStdString();
    EXPECT_TRUE(janela_->InicioConcluido());
    EXPECT_EQ(notas_, QStringList{QString::fromUtf8(kAbrindoBanco)});
}

// A main database the engine cannot read (cut short, or overwritten by a printer's file port)
// is refused at the start in the project's words: the file, the cause and the remedy, over the
// window; nothing opens and the file stays as it was.
struct BancoDanificado {
    const char* nome;
    std::function<void(const std::string&)> danificar;
    const char* causa;
};

void PrintTo(const BancoDanificado& b, std::ostream* os)
{
    *os << b.nome;
}

class BancoDanificadoTest : public AberturaDosBancosTest, public testing::WithParamInterface<BancoDanificado>
{
};

TEST_P(BancoDanificadoTest, DitoComArquivoCausaERemedio)
{
    Preparar({});
    const std::string principal = env_->path(pdvtest::Database::Main);
    GetParam().danificar(principal);
    const std::string antes = Ler(principal);
    VigiarComoOPrograma();
    Abrir();
    ASSERT_EQ(mensagens_.size(), 1u);
    const QString texto = mensagens_.front().texto;
    for (const QString& parte :
         {QStringLiteral("O banco de dados \"%1\" não foi aberto: ").arg(QString::fromStdString(principal)),
          QString::fromUtf8(GetParam().causa),
          QStringLiteral("Restaure-o da cópia de segurança (backup) da loja")})
        EXPECT_TRUE(texto.contains(parte)) << parte.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("I/O error"))) << texto.toStdString();
    EXPECT_FALSE(janela_->InicioConcluido());
    EXPECT_EQ(janela_->lblstatuscaixa->text().toStdString(), "CAIXA INDISPONÍVEL");
    EXPECT_EQ(Ler(principal), antes);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, BancoDanificadoTest,
    testing::Values(
        BancoDanificado{"Truncado", [](const std::string& f) { std::filesystem::resize_file(f, 100000); },
                        "o arquivo está truncado: tem 100000 bytes"},
        BancoDanificado{"SobrescritoPelaPortaDeArquivo",
                        [](const std::string& f) { std::ofstream(f, std::ios::trunc) << "TESTE\n"; },
                        "o arquivo (6 bytes) não é um banco de dados Firebird"}),
    [](const testing::TestParamInfo<BancoDanificado>& info) { return std::string(info.param.nome); });

// A second start whose running checkout does not answer (here: one that holds the instance's
// lock and listens, but never reads) says so on screen, naming the running process.
TEST_F(AberturaDosBancosTest, SegundoInicioSemRespostaDizNaTela)
{
    Preparar({});
    const QString nome = TInstanciaUnica::NomeInstancia();
    QLockFile trava(QDir::temp().filePath(nome + QStringLiteral(".lock")));
    ASSERT_TRUE(trava.tryLock(0));
    QLocalServer::removeServer(nome);
    QLocalServer mudo;
    ASSERT_TRUE(mudo.listen(nome));

    TInstanciaUnica segunda;
    segunda.DefinirPrazo(1500);
    EXPECT_FALSE(IniciarComoInstanciaUnica(segunda));
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_TRUE(mensagens_.front().texto.contains(
        QStringLiteral("O caixa já está em execução (processo %1), mas não respondeu").arg(QCoreApplication::applicationPid())))
        << mensagens_.front().texto.toStdString();
}

// One that answers (the first instance, listening in this process) brings nothing up.
TEST_F(AberturaDosBancosTest, SegundoInicioRespondidoNaoMostraNada)
{
    Preparar({});
    TInstanciaUnica primeira;
    ASSERT_TRUE(primeira.Iniciar());
    int ativacoes = 0;
    QObject::connect(&primeira, &TInstanciaUnica::Ativar, [&ativacoes] { ++ativacoes; });
    // The second start blocks while it waits for the answer: the first one answers from a thread
    // of its own here, as a process of its own would.
    bool resultado = true;
    bool respondeu = false;
    std::atomic<bool> terminou{false};
    std::thread segundo([&] {
        TInstanciaUnica segunda;
        resultado = segunda.Iniciar();
        respondeu = segunda.Respondeu();
        terminou = true;
    });
    for (const QDeadlineTimer prazo(30000); !terminou && !prazo.hasExpired();)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    segundo.join();
    EXPECT_FALSE(resultado);
    EXPECT_TRUE(respondeu);
    EXPECT_EQ(ativacoes, 1);
}

} // namespace
