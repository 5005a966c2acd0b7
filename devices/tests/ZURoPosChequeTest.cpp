/*
 * Runs cheque printing against an emulated printer, and once against a file port, and checks the
 * text and positions that come out. The layout tests load bank layouts from a built-in copy or
 * from ini files. The printing tests activate a printer, send a cheque and wait until the
 * emulator's transcript contains a known piece of text before checking the rest. Log lines and
 * wait reports are collected by callbacks, which show which bank was used and how the wait for the
 * slip ended.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "DeviceTestHelpers.h"
#include "EscPosDecoder.h"
#include "EscPosEmulador.h"
#include "ZURoPosPrinter.h"

namespace
{

using Op = TZURoPosOperacaoCheque;

// The digits after the opening sign start with 341, the bank that the reading test expects to be
// used.
const std::string kBanda341 = "<34112342<0180000155>200123456782:";

std::string Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// A receipt printer on the emulator, its log lines and the wait's reports kept.
struct Cheque {
    TZURoPosPrinter p;
    std::vector<std::string> log;
    std::vector<Op> operacoes;
    // The callbacks keep a pointer to this object, so it must stay where it was built and must not
    // be copied or moved.
    explicit Cheque(const std::string& porta)
    {
        p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
        p.SetPorta(porta);
        // Pauses return at once, which keeps the tests fast; the length of a wait must therefore
        // come from the clock, not from counted pauses.
        p.Pausa = [](int) {};
        p.OnGravarLog = [this](const std::string& l, bool& tratado) {
            log.push_back(l);
            tratado = true;
        };
        p.OnAguardarCheque = [this](TZURoPosPrinterStatus, Op op, bool&) {
            // Sleep reports depend on timing, so they are left out and the list can be compared
            // exactly.
            if (op != Op::agcSleep)
                operacoes.push_back(op);
        };
    }
    bool Logou(const std::string& linha) const
    {
        // The whole line must match, including the leading spaces that some log lines have.
        return std::find(log.begin(), log.end(), linha) != log.end();
    }
};

// The transcript, once it holds the given text (or after 30 s, generous for a loaded machine).
std::string TranscricaoCom(const devtest::TempDir& dir, const std::string& texto)
{
    // The emulator writes its transcript on its own time, so the file is read again every 20 ms.
    // On timeout the last text read is returned, and the caller's assertion then fails with
    // something to show.
    const long long fim = devtest::AgoraMs() + 30000;
    std::string t;
    do {
        t = devtest::ReadFile(dir.Path() + "/transcricao.txt");
        if (t.find(texto) != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (devtest::AgoraMs() < fim);
    return t;
}

// 7 March 2026 (computed when used: the date routines have their own
// start-up values).
TDateTime Data()
{
    return EncodeDateTime(2026, 3, 7);
}

} // namespace

TEST(ZURoPosChequeTest, LayoutsFromTheBuiltInCopyAndFromAFile)
{
    // The path does not exist, and the constructor accepts that and falls back to the built-in
    // layouts.
    TZURoPosCheques embutido(devtest::TempDir().File("nao-existe.ini"));
    TZURoPosCheque* c = embutido.FindPosCheque(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FNome, "BANCO DO BRASIL");
    EXPECT_EQ(c->FValor.X, 43);
    EXPECT_EQ(c->FValor.Y, 63);
    EXPECT_EQ(embutido.Count(), 9u);
    EXPECT_EQ(embutido.BancoPadrao(), 341);
    EXPECT_EQ(embutido.Dimensao().X, 154);
    // An unknown bank gets the default bank's layout unless the second argument is false.
    EXPECT_EQ(embutido.FindPosCheque(999)->FCodBanco, 341);
    EXPECT_EQ(embutido.FindPosCheque(999, false), nullptr);

    devtest::TempDir dir;
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before they are read.
        std::ofstream(dir.File("so-cheque.ini")) << "; nothing but the cheque\n[Cheque]\nDimensao=160,90\n";
        std::ofstream(dir.File("bancos.ini")) << "[Cheque]\nBancoPadrao=77\n[abc]\nNome=X\n[0033]\nNome=S\n"
                                                 "Valor=1,x\nExtenso=7\n[104]\nNome=C\n";
    }
    TZURoPosCheques arquivo(dir.File("so-cheque.ini"));
    c = arquivo.FindPosCheque(1);
    ASSERT_NE(c, nullptr);
    // With no bank section in the file, a request for bank 1 gets a generic layout with code 0.
    EXPECT_EQ(c->FNome, "PADRAO");
    EXPECT_EQ(c->FCodBanco, 0);
    EXPECT_EQ(c->FComplemento.X, 165);
    EXPECT_EQ(arquivo.Dimensao().X, 160);

    // Only numeric sections count ("0033" is bank 33); a missing default
    // bank becomes the first one; "1,x" reads (1, 0) and "7" reads (7, 0).
    ASSERT_NO_THROW(arquivo.SetFileName(dir.File("bancos.ini")));
    // Changing the file only drops the loaded layouts; the next lookup reads the new one. The
    // counts and defaults below are therefore checked after FindPosCheque.
    EXPECT_FALSE(arquivo.Loaded());
    c = arquivo.FindPosCheque(33);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(arquivo.Count(), 2u);
    // The file names 77 as default but has no such section, so the first numeric one, 33, takes
    // its place.
    EXPECT_EQ(arquivo.BancoPadrao(), 33);
    EXPECT_EQ(c->FValor.X, 1);
    EXPECT_EQ(c->FValor.Y, 0);
    EXPECT_EQ(c->FExtenso.X, 7);
    EXPECT_EQ(arquivo.Dimensao().X, 0); // missing Dimensao gives (0, 0)
    // Unlike the constructor, SetFileName refuses a path that does not exist.
    EXPECT_EQ(Mensagem([&] { arquivo.SetFileName(dir.File("outro.ini")); }),
              "Arquivo: " + dir.File("outro.ini") + " não encontrado");
}

TEST(ZURoPosChequeTest, PrintsTheFieldsOfTheBanksLayout)
{
    devtest::TempDir dir;
    Emulador emu({"--cheque", "0"}, dir.Path());
    Cheque c(emu.Porta());
    c.p.Ativar();
    c.p.ImprimirCheque(1, Money::FromDouble(1234.5), Data(), "Fulano de Tal", "Curitiba", "Nominal");
    // The nominal text is unique to this cheque, so finding it shows that this cheque has reached
    // the transcript.
    std::string t = TranscricaoCom(dir, "Nominal");
    EXPECT_NE(t.find("[POSICAO 627,186]\n#1.234,50#\n"), std::string::npos) << t;
    EXPECT_NE(t.find("#Hum Mil, Duzentos e Trinta e Quatro Reais e Cinquenta Centavos#"), std::string::npos);
    // The date is printed in parts: a two-digit day, the month spelled out and the year.
    for (const char* campo : {"[POSICAO 5,297]\nFulano de Tal\n", "\n07\n", "\nMarço\n", "\n2026\n"})
        EXPECT_NE(t.find(campo), std::string::npos) << campo;
    EXPECT_NE(t.find("[MODO PAGINA]"), std::string::npos);
    EXPECT_EQ(c.p.ConfigModoPagina().Altura, 858);

    // A bank without a layout takes the default bank's (341: value at 45,67).
    c.p.ImprimirCheque(999, Money::FromDouble(10), Data(), "B", "C", "Segundo");
    t = TranscricaoCom(dir, "Segundo");
    // Layout point 45,67 lands at 615,161, while bank 1's 43,63 landed at 627,186: larger layout
    // values give smaller positions.
    EXPECT_NE(t.find("[POSICAO 615,161]\n#10,00#\n"), std::string::npos) << t;
    EXPECT_TRUE(c.Logou("   Banco 999 nao encontrado, usando Banco: 341"));
    EXPECT_TRUE(c.operacoes.empty()); // no MICR reading, no wait
}

TEST(ZURoPosChequeTest, MicrReadingWaitsForTheSlipAndTakesItsBank)
{
    devtest::TempDir dir;
    Emulador emu({"--cheque", "1", "--cmc7", kBanda341}, dir.Path());
    Cheque c(emu.Porta());
    c.p.Ativar();
    EXPECT_EQ(c.p.TemMICR(), 1);
    // Bank 1 is passed, but the slip's code line says 341 and wins. The value therefore appears at
    // 615,161 and not at bank 1's 627,186.
    c.p.ImprimirCheque(1, Money::FromDouble(5), Data(), "F", "C", "Lido", true, 10);
    const std::string t = TranscricaoCom(dir, "Lido");
    EXPECT_NE(t.find("[POSICAO 615,161]\n#5,00#\n"), std::string::npos) << t;
    EXPECT_TRUE(c.Logou("   Usando CodBanco 341, lido do CMC7"));
    EXPECT_EQ(c.operacoes, (std::vector<Op>{Op::agcImpressao, Op::agcConcluido}));
}

TEST(ZURoPosChequeTest, WaitEndsCancelledWithoutPrinting)
{
    // Cancelled by the caller: reported, ejected, nothing printed.
    {
        devtest::TempDir dir;
        Emulador emu({"--cheque", "5", "--cmc7", kBanda341}, dir.Path());
        Cheque c(emu.Porta());
        // Replaces the callback set by the helper, so the sleep filter has to be repeated here.
        c.p.OnAguardarCheque = [&](TZURoPosPrinterStatus st, Op op, bool& cancelar) {
            EXPECT_TRUE(st.Contem(TZURoPosTipoStatus::stAguardandoSlip));
            if (op != Op::agcSleep)
                c.operacoes.push_back(op);
            // Asks to cancel on the first agcImpressao report; the cancellation is then reported
            // as agcCancelado.
            cancelar = op == Op::agcImpressao;
        };
        c.p.Ativar();
        c.p.ImprimirCheque(1, Money::FromDouble(5), Data(), "F", "C", "Cancelado", true, 0);
        // The marker is sent after the cancelled cheque. Once it shows in the transcript, earlier
        // output would be there too, so the missing value really means nothing was printed.
        c.p.Imprimir("fim\n");
        const std::string t = TranscricaoCom(dir, "fim");
        EXPECT_EQ(c.operacoes, (std::vector<Op>{Op::agcImpressao, Op::agcCancelado}));
        EXPECT_TRUE(c.Logou("EjetarCheque"));
        EXPECT_EQ(t.find("#5,00#"), std::string::npos) << t;
    }
    // A slip that never comes: the wait ends after SegundosEspera.
    {
        devtest::TempDir dir;
        Emulador emu({"--cheque", "-5", "--cmc7", kBanda341}, dir.Path());
        Cheque c(emu.Porta());
        c.p.Ativar();
        const long long inicio = devtest::AgoraMs();
        c.p.ImprimirTextoCheque(10, 10, "Nunca", true, 1);
        const long long tempo = devtest::AgoraMs() - inicio;
        // Pauses do nothing here, so a full second of elapsed time shows that the wait follows the
        // clock. The upper bound leaves room for a slow machine.
        EXPECT_GE(tempo, 1000);
        EXPECT_LT(tempo, 4000);
        EXPECT_EQ(c.operacoes.back(), Op::agcCancelado);
        c.p.Imprimir("fim\n");
        EXPECT_EQ(TranscricaoCom(dir, "fim").find("Nunca"), std::string::npos);
    }
}

TEST(ZURoPosChequeTest, PortsWithoutReadingAndPrintersWithoutSlip)
{
    // A file port cannot be read: no MICR, no wait, the cheque prints at once.
    devtest::TempDir dir;
    {
        Cheque c("FILE:" + dir.File("cheque.prn"));
        c.p.Ativar();
        c.p.ImprimirCheque(1, Money::FromDouble(1234.5), Data(), "F", "C", "R", true, 5);
        // The port is closed before its file is read, so the whole output is there to decode.
        c.p.Desativar();
        EXPECT_TRUE(c.operacoes.empty());
        TEscPosDecoder d;
        // The file's bytes go through the decoder directly and give the same text and position as
        // the emulator run for bank 1.
        d.Alimentar(devtest::ReadFile(dir.File("cheque.prn")));
        d.Finalizar();
        const std::string t = d.Transcricao();
        EXPECT_NE(t.find("[POSICAO 627,186]\n#1.234,50#\n"), std::string::npos) << t;
        EXPECT_EQ(Mensagem([&] { c.p.LerCMC7(); }), "Leitura de Informações não disponível na porta: dtFile");
    }
    // A printer that reports no slip station.
    Emulador emu({});
    Cheque c(emu.Porta());
    c.p.Ativar();
    // Both printing calls stop at the missing slip station, while reading the code line has its
    // own check for the MICR reader.
    EXPECT_EQ(Mensagem([&] { c.p.ImprimirCheque(1, Money(1), Data(), "F", "C", "R"); }),
              "Sem Impressora de Cheques");
    EXPECT_EQ(Mensagem([&] { c.p.ImprimirTextoCheque(1, 1, "x"); }), "Sem Impressora de Cheques");
    EXPECT_EQ(Mensagem([&] { c.p.LerCMC7(); }), "Sem leitor MICR");
}
