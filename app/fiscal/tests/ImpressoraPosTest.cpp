// The checkout's receipt printer against the printer emulator (escpos-emu)
// on a loopback port: the preview's print and the drawer pulse reach it.

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "FPDVPrint.h"
#include "ImpressoraPos.h"

namespace
{

// The emulator, started for one test and stopped by its PID.
class Emulador
{
  public:
    explicit Emulador(const QString& saida)
    {
        int canal[2];
        if (::pipe(canal) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(canal[1], 1);
            ::close(canal[0]);
            ::close(canal[1]);
            const std::string programa = std::string(PDV_BINARY_DIR) + "/bin/escpos-emu";
            const std::string pasta = saida.toStdString();
            ::execl(programa.c_str(), programa.c_str(), "--porta", "0", "--saida", pasta.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(canal[1]);
        char c;
        while (::read(canal[0], &c, 1) == 1 && c != '\n')
            FPorta += c;
        ::close(canal[0]);
        FSaida = saida.toStdString();
    }
    ~Emulador()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            int st = 0;
            ::waitpid(FPid, &st, 0);
        }
    }
    QString Porta() const { return QString::fromStdString(FPorta); }

    // The transcript once its last line is the one expected (or after 5 s).
    std::vector<std::string> Transcricao(const std::string& ultima) const
    {
        std::vector<std::string> linhas;
        for (int i = 0; i < 250; ++i) {
            linhas.clear();
            std::ifstream f(FSaida + "/transcricao.txt");
            std::string l;
            while (std::getline(f, l))
                linhas.push_back(l);
            if (!linhas.empty() && linhas.back() == ultima)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return linhas;
    }

  private:
    pid_t FPid = -1;
    std::string FPorta;
    std::string FSaida;
};

} // namespace

TEST(ImpressoraPosTest, PreviewPrintedOnTheReceiptPrinterReachesTheEmulator)
{
    QTemporaryDir pasta;
    Emulador emulador(pasta.path());
    ASSERT_FALSE(emulador.Porta().isEmpty());
    TFrmPDVPrint janela;
    janela.Adicionar(QStringLiteral("CUPOM NÃO FISCAL"));
    janela.Adicionar(QStringLiteral("0001 ") + SemTagsImpressora(QStringLiteral("</abre_gaveta>CAFÉ")));
    janela.Adicionar(QStringLiteral("TOTAL 10,00"));
    janela.ImprimirPos(emulador.Porta(), TZURoPosPrinterModelo::ppEscPosEpson);

    const auto linhas = emulador.Transcricao("[INICIALIZA]");
    const std::vector<std::string> esperado{"[INICIALIZA]",
                                            "{C}CUPOM NÃO FISCAL{/C}",
                                            "{C}0001 «/abre_gaveta>CAFÉ{/C}",
                                            "{C}TOTAL 10,00{/C}",
                                            "",
                                            "[CORTE TOTAL]",
                                            "[INICIALIZA]"};
    EXPECT_EQ(linhas, esperado);
}

TEST(ImpressoraPosTest, DrawerThroughTheCheckoutsPrinterInterface)
{
    QTemporaryDir pasta;
    Emulador emulador(pasta.path());
    std::unique_ptr<IZURoPosPrinter> impressora = CriarZURoPosPrinter();
    impressora->Device().SetPorta(emulador.Porta());
    impressora->Device().SetTimeOut(10);
    impressora->SetArqLOG(pasta.filePath(QStringLiteral("POSPRINTER.log")));
    impressora->Ativar();
    impressora->AbrirGaveta(1);
    impressora->Desativar();
    const auto linhas = emulador.Transcricao("[GAVETA 1]");
    ASSERT_FALSE(linhas.empty());
    EXPECT_EQ(linhas.back(), "[GAVETA 1]");
    std::ifstream log(pasta.filePath(QStringLiteral("POSPRINTER.log")).toStdString());
    std::stringstream texto;
    texto << log.rdbuf();
    EXPECT_NE(texto.str().find("AbrirGaveta"), std::string::npos);
}
