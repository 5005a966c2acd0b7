/*
 * Drives TZURoPosPrinter from tagged text to device bytes without hardware. Writes are observed in
 * three ways: through OnEnviarStringDevice on the null port, by reading back a FILE port, and
 * through a registered vendor hook. The expected bytes are ESC/POS, compared raw or turned into a
 * transcript by TEscPosDecoder. The port must be active before printing unless ControlePorta opens
 * it, and the first write after activation carries the initialisation bytes, so expected values
 * depend on call order.
 */
#include <gtest/gtest.h>

#include "DeviceTestHelpers.h"
#include "EscPosDecoder.h"
#include "ZURoFiles.h"
#include "ZURoPosPrinter.h"

namespace
{

// ESC 2 for the default line spacing, then ESC t 2 for code page 850. The digit is spelled \x32
// because a literal 2 after \x1b would be taken as part of the hex escape.
const Bytes kInicializa = "\x1b\x32\x1bt\x02";

// A printer on the null port whose writes the test collects.
struct ImpressoraCapturada {
    TZURoPosPrinter p;
    std::vector<Bytes> envios;
    // The handler captures this, so the object must stay where it was built: a copy would go on
    // filling the first one's envios.
    ImpressoraCapturada()
    {
        p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
        p.SetPorta("NULL");
        p.Pausa = [](int) {};
        p.OnEnviarStringDevice = [this](const Bytes& b, bool& tratado) {
            envios.push_back(b);
            tratado = true;
        };
    }
};

// Returns the text of the exception f raises, or a marker when there is none, so that a missing
// error fails the comparison.
std::string Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

} // namespace

TEST(ZURoPosPrinterTest, QRCodeHeightTable)
{
    TZURoPosPrinter p;
    // The height grows in steps with the text length: 10 and 19 characters share 248, and 20
    // starts the next step at 280. 599 is still accepted; 600 raises.
    for (auto [tamanho, altura] :
         std::vector<std::pair<int, int>>{{10, 248}, {19, 248}, {20, 280}, {100, 376}, {599, 696}})
        EXPECT_EQ(p.CalcularAlturaQRCodeAlfaNumM(std::string(static_cast<size_t>(tamanho), 'A')), altura)
            << tamanho;
    EXPECT_EQ(Mensagem([&] { p.CalcularAlturaQRCodeAlfaNumM(std::string(600, 'A')); }),
              "QRCode muito grande");
    EXPECT_EQ(p.CalcularAlturaTexto(2), 124);
    p.SetEspacoEntreLinhas(20);
    EXPECT_EQ(p.CalcularAlturaTexto(2), 44);
    // The numbers are left, top, height and width, height before width. The spacing of 20 comes
    // from the SetEspacoEntreLinhas call above.
    EXPECT_EQ(
        p.ConfigurarRegiaoModoPagina(1, 2, 3, 4, TZURoPosDirecao::dirBaixoParaTopo),
        "<mp_direcao>3</mp_direcao><mp_esquerda>1</mp_esquerda><mp_topo>2</mp_topo><mp_altura>3</mp_altura>"
        "<mp_largura>4</mp_largura><mp_espaco>20</mp_espaco></mp_configurar>");
}

TEST(ZURoPosPrinterTest, ColumnsAndModels)
{
    TZURoPosPrinter p;
    EXPECT_EQ(p.ColunasFonteCondensada(), 48); // ppTexto
    p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    EXPECT_EQ(p.ColunasFonteCondensada(), 64);
    EXPECT_EQ(p.ColunasFonteExpandida(), 24);
    EXPECT_EQ(Mensagem([&] { p.SetModelo(TZURoPosPrinterModelo::ppExterno); }),
              "Nenhum Modelo Externo atribuído");
    EXPECT_EQ(Mensagem([&] { p.Imprimir("x"); }), "Não está Ativo");
}

TEST(ZURoPosPrinterTest, WriteStepInitialisesOnceAndConvertsText)
{
    ImpressoraCapturada c;
    c.p.Ativar();
    // The last argument is the number of copies. Each copy is a write of its own, and only the
    // first is initialised.
    c.p.Imprimir("é\r\nb", false, true, true, 2);
    ASSERT_EQ(c.envios.size(), 2u);
    EXPECT_EQ(c.envios[0], kInicializa + "\x82\nb"); // 850 byte, CR LF as LF
    EXPECT_EQ(c.envios[1], "\x82\nb");
    c.p.Desativar();

    c.envios.clear();
    c.p.SetPaginaDeCodigo(TZURoPosPaginaCodigo::pcNone);
    c.p.Ativar();
    c.p.Imprimir("é\x1b", true);
    EXPECT_EQ(c.envios[0], Bytes("\x1b\x32") + "e \n"); // no code-page command; folded to ASCII
    c.p.Desativar();

    c.envios.clear();
    c.p.SetPaginaDeCodigo(TZURoPosPaginaCodigo::pc850);
    c.p.Ativar();
    c.p.ImprimirCmd("\x1b@");
    EXPECT_EQ(c.envios.back(), "\x1b@"); // exactly Zera goes out alone
    c.p.ImprimirCmd("x" + kInicializa);
    EXPECT_EQ(c.envios.back(), "x" + kInicializa);
    c.p.Imprimir("€ ☃");
    EXPECT_EQ(c.envios.back(), "? ?"); // what the page lacks
}

TEST(ZURoPosPrinterTest, BufferCommandsAndControlePorta)
{
    devtest::TempDir dir;
    ImpressoraCapturada c;
    c.p.SetLinhasBuffer(3);
    c.p.Ativar();
    for (const char* l : {"a", "b", "c"})
        c.p.Buffer().Add(l);
    EXPECT_TRUE(c.envios.empty());
    // Three lines fill the buffer without a write; the fourth goes over the limit and sends all
    // four together, joined by line feeds with none at the end.
    c.p.Buffer().Add("d");
    ASSERT_EQ(c.envios.size(), 1u);
    EXPECT_EQ(c.envios[0], kInicializa + "a\nb\nc\nd");
    EXPECT_EQ(c.p.Buffer().Count(), 0u);

    c.p.SetLinhasEntreCupons(2);
    // Zero asks for the configured LinhasEntreCupons, here 2. Each skipped line is a blank
    // followed by a line feed.
    c.p.PularLinhas(0);
    EXPECT_EQ(c.envios.back(), " \n \n");
    c.p.AbrirGaveta(1);
    // The length is given because the pin byte is zero and would end a plain C string. Drawer 1
    // maps to pin 0.
    EXPECT_EQ(c.envios.back(), Bytes("\x1bp\x00\x32\xc8", 5));
    c.p.CortarPapel(true);
    EXPECT_EQ(c.envios.back(), "\x1dV\x01");

    // With ControlePorta the port opens for each copy and closes after it.
    TZURoPosPrinter f;
    f.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    f.SetControlePorta(true);
    f.SetArqLOG(dir.File("p.log"));
    f.SetPorta("FILE:" + dir.File("saida.prn"));
    f.Imprimir("<n>X</n></corte_total>", false, true, true, 2);
    EXPECT_FALSE(f.Device().Ativo());
    TEscPosDecoder d;
    d.Alimentar(devtest::ReadFile(dir.File("saida.prn")));
    d.Finalizar();
    // Opening a file port empties it: the second copy is what stays.
    EXPECT_EQ(d.Transcricao(), "{N}X{/N}\n[CORTE TOTAL]\n");
    const std::string log = devtest::ReadFile(dir.File("p.log"));
    // The search is case-sensitive, so Ativando does not also match inside Desativando.
    const auto conta = [&](const std::string& t) {
        size_t n = 0;
        for (size_t at = log.find(t); at != std::string::npos; at = log.find(t, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(conta("Ativando a porta: FILE:"), 1u); // the first copy found it opened by Ativar
    EXPECT_EQ(conta("Desativando a porta: FILE:"), 2u);
    EXPECT_NE(log.find("TraduzirTag(<n>) -> [ESC]![BS]"), std::string::npos);
}

TEST(ZURoPosPrinterTest, WriteOnlyPortsGiveNoStatus)
{
    devtest::TempDir dir;
    TZURoPosPrinter p;
    p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    p.SetPorta("FILE:" + dir.File("x.prn"));
    // Set after the port, so that a file the test can read back is treated as a parallel port,
    // which can only be written.
    p.Device().SetDeviceType(TZURoDeviceType::dtParallel);
    EXPECT_EQ(p.LerStatusImpressora(3), TZURoPosPrinterStatus{TZURoPosTipoStatus::stApenasEscrita});
    EXPECT_EQ(Mensagem([&] { p.LerInfoImpressora(); }),
              "Leitura de Informações não disponível na porta: dtParallel");
    EXPECT_EQ(p.TemGuilhotina(), -1);
    p.SetVerificarImpressora(true);
    p.Ativar();
    p.Imprimir("ok"); // an unreadable port never stops a print
    EXPECT_EQ(devtest::ReadFile(dir.File("x.prn")), kInicializa + "ok");
}

TEST(ZURoPosPrinterTest, InfoValuesAndTagPrintout)
{
    TZURoPosPrinterClass d(nullptr);
    // Only the last Modelo survives: a repeated key replaces the earlier value, and _X is stored
    // without its underscore. The blank Serial leaves no entry.
    d.AdicionarInfo("Modelo", ":TM-T20 ");
    d.AdicionarInfo("Serial", "  ");
    d.AdicionarInfo("Modelo", "_X");
    EXPECT_EQ(d.Info(), std::vector<std::string>{"Modelo=X"});

    ImpressoraCapturada c;
    c.p.Ativar();
    c.p.ImprimirTags();
    ASSERT_EQ(c.envios.size(), 1u);
    TEscPosDecoder dec;
    dec.Alimentar(c.envios[0]);
    dec.Finalizar();
    const auto& linhas = dec.Linhas();
    ASSERT_GE(linhas.size(), 80u);
    EXPECT_EQ(linhas[0], "[INICIALIZA]");
    EXPECT_EQ(linhas[2], "{C}<e> - Liga Expandido{/C}");
    EXPECT_EQ(linhas.back(), "[CORTE TOTAL]");
}

namespace
{

// A vendor library stand-in: what the printer hands it is kept.
class HookTeste : public TZURoPosPrinterHook
{
  public:
    // Static because the printer creates the hook through the factory registered in the test, so
    // the test has no instance to ask, and the list must still be there after Close.
    static inline std::vector<std::string> eventos;
    std::string Brand() const override { return "TESTE"; }
    TZURoPosPrinterModelo fpPosPrinterModel() const override { return TZURoPosPrinterModelo::ppEscPosEpson; }
    void Open(const std::string& porta) override { eventos.push_back("Open " + porta); }
    void Close() override { eventos.push_back("Close"); }
    void WriteData(const Bytes& dados) override { eventos.push_back("Write " + DescribeControlChars(dados)); }
    Bytes ReadData(int, int) override { return {}; }
};

} // namespace

TEST(ZURoPosPrinterTest, HookPortsGoThroughTheRegisteredVendorLibrary)
{
    TZURoPosPrinter p;
    p.SetPorta("DLL:NENHUMA");
    EXPECT_EQ(Mensagem([&] { p.Ativar(); }), "Marca NENHUMA, não tem suporte em modo USB");
    RegistrarZURoPosPrinterHook({"TESTE", [] { return true; }, [] { return std::make_unique<HookTeste>(); }});
    // With no brand after DLL the registered library is taken, and the model comes from its
    // fpPosPrinterModel; the test sets none.
    p.SetPorta("DLL");
    p.Ativar();
    EXPECT_EQ(p.Modelo(), TZURoPosPrinterModelo::ppEscPosEpson);
    p.Imprimir("<n>x</n>");
    p.Desativar();
    EXPECT_EQ(HookTeste::eventos, (std::vector<std::string>{
                                      "Open DLL", "Write [ESC]2[ESC]t[STX][ESC]![BS]x[ESC]![NUL]", "Close"}));
}

namespace
{

// An external dialect whose status reading always fails.
class DialetoSemResposta : public TZURoPosPrinterClass
{
  public:
    using TZURoPosPrinterClass::TZURoPosPrinterClass;
    int leituras = 0;
    void LerStatus(TZURoPosPrinterStatus& s) override
    {
        ++leituras;
        s.Incluir(TZURoPosTipoStatus::stErroLeitura);
    }
};

} // namespace

TEST(ZURoPosPrinterTest, StatusRetriesAndExternalDialect)
{
    TZURoPosPrinter p;
    // Declared after p and so destroyed before it; handing back nullptr at the end keeps p from
    // holding a dead pointer.
    DialetoSemResposta externo(nullptr);
    p.SetModeloExterno(&externo);
    EXPECT_EQ(p.Modelo(), TZURoPosPrinterModelo::ppExterno);
    p.SetPorta("NULL");
    const TZURoPosPrinterStatus st = p.LerStatusImpressora(3);
    // The argument 3 gives three attempts, after which the read error is returned as a status, not
    // raised.
    EXPECT_EQ(externo.leituras, 3);
    EXPECT_TRUE(st.Contem(TZURoPosTipoStatus::stErroLeitura));
    EXPECT_FALSE(p.Ativo());
    p.SetModeloExterno(nullptr);
    EXPECT_EQ(p.Modelo(), TZURoPosPrinterModelo::ppTexto);
}
