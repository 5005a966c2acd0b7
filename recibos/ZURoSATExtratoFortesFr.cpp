/*
 * Builds the sale and the cancellation report as trees of named controls and fills them from the
 * CF-e while the engine prints. The constructor creates the bands and attaches their handlers;
 * Definir then sets the documents, which must outlive the print because only pointers are kept.
 * When a report starts, its handler fills the header and footer; after that, record handlers
 * choose the current item, payment or note, and band handlers write its texts and decide whether
 * the band prints. Controls are found by name, and the suffixes "", "Canc" and "Canc2" tell the
 * copies of one block apart.
 */
#include "ZURoSATExtratoFortesFr.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "CFe.h"
#include "CFeCanc.h"
#include "DFeReportFortes.h"
#include "FormatosRecibo.h"
#include "ZURoDFeUtil.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoValidador.h"
#include "fisConversaoPagamento.h"

using namespace relatorio;

namespace
{

constexpr const char* kCRLF = "\r\n";
// The QR code's module, pixels, before it is scaled into its box.
constexpr int kModuloQRCode = 5;
// The QR code's box height, pixels.
constexpr double kAlturaQRCode = 160;
// The barcodes' height, pixels.
constexpr double kAlturaBarras = 32;
// The smallest size the issuer's documents and the extrato's number shrink to.
constexpr int kTamanhoMinimo = 6;
// The item lines' font: fixed width, so the lines are counted in characters.
const TFonte kFonteItem{"Lucida Console", 8};

using recibo::Dinheiro;
using recibo::Vazio;

// Pads to nine digits in groups of three: 123456 gives the groups 000, 123 and 456.
std::string SerieSAT(int nserieSAT)
{
    return FormatDecimalComma(nserieSAT, "000,000,000");
}

// In the mask nn stands for minutes, since MM is already the month.
std::string DataHora(TDateTime valor)
{
    return recibo::DataHora(valor, "DD/MM/YYYY - hh:nn:ss");
}

// Each memo is anchored to the top of its parent, so the order of the calls is the order of the
// texts on paper. A control left without a text here is filled just before printing.
TMemo& Memo(TContainer& pai, const std::string& nome, TAlinhamento alinhamento = TAlinhamento::taCentro,
            int tamanho = 9, bool negrito = false, const std::string& texto = {})
{
    auto& m = pai.Novo<TMemo>(nome);
    m.Ancora = TAncora::alTopo;
    m.Alinhamento = alinhamento;
    m.Fonte.Tamanho = tamanho;
    m.Fonte.Negrito = negrito;
    m.Texto = texto;
    return m;
}

TRegua& Regua(TContainer& pai, const std::string& nome)
{
    auto& r = pai.Novo<TRegua>(nome);
    r.Ancora = TAncora::alTopo;
    r.Altura = 7;
    return r;
}

TPainel& Painel(TContainer& pai, const std::string& nome, TAncora ancora = TAncora::alTopo)
{
    auto& p = pai.Novo<TPainel>(nome);
    p.Ancora = ancora;
    return p;
}

// A row: a title on the left and a value on the right, in a panel of its own.
TPainel& Linha(TContainer& pai, const std::string& painel, const std::string& titulo,
               const std::string& valor, int tamanho = 8, bool negrito = false)
{
    auto& p = Painel(pai, painel);
    // The title's name comes from the value's without its first letter: "lTotal" gives
    // "lTitTotal". An empty valor would make substr throw, and MontarVenda counts on this naming
    // when it looks up "lTitPagamento".
    auto& t = p.Novo<TRotulo>("lTit" + valor.substr(1));
    t.Ancora = TAncora::alTopo;
    t.Texto = titulo;
    t.Fonte.Tamanho = tamanho;
    t.Fonte.Negrito = negrito;
    auto& v = p.Novo<TRotulo>(valor);
    v.Ancora = TAncora::alNenhuma;
    v.Alinhamento = TAlinhamento::taDireita;
    v.Fonte.Tamanho = tamanho;
    v.Fonte.Negrito = negrito;
    return p;
}

// A band printed only when its handler says so, a line of blank space.
TBanda& Intervalo(TGrupoBandas& grupo, const std::string& nome, TTipoBanda tipo, double altura = 6)
{
    TBanda& b = grupo.NovaBanda(nome, tipo);
    b.Altura = altura;
    // The band holds no control to take a height from, so the fixed height has to stand as given.
    b.AutoAjustar = false;
    return b;
}

// The issuer's panels: the logo beside or above the cliché, then the documents.
void Cliche(TContainer& banda, const std::string& s)
{
    // Logo and cliché share one parent panel, so that AplicarLogo can set them side by side or one
    // above the other just by changing their anchors.
    auto& pLogoCliche = Painel(banda, "pLogoCliche" + s);
    auto& paLogo = Painel(pLogoCliche, "paLogo" + s);
    auto& imgLogo = paLogo.Novo<TImagem>("imgLogo" + s);
    imgLogo.Ancora = TAncora::alTopo;
    auto& pCliche = Painel(pLogoCliche, "pCliche" + s);
    Memo(pCliche, "lNomeFantasia" + s, TAlinhamento::taCentro, 16, true);
    Memo(pCliche, "lRazaoSocial" + s, TAlinhamento::taCentro, 9);
    Memo(pCliche, "lEndereco" + s, TAlinhamento::taCentro, 8);
    Memo(banda, "lEmitCNPJ_IE_IM" + s, TAlinhamento::taCentro, 11);
}

// The key's SAT panel, key, barcodes and QR code, with the QR's lateral texts.
void RodapeDocumento(TContainer& banda, const std::string& s)
{
    // The serial number and the date are created twice, here for the centred layout and further
    // down for the text beside the QR code. PreencherRodapeDocumento fills both copies, and
    // visibility decides which one is seen.
    auto& pSAT = Painel(banda, "pSATSerieHora" + s);
    auto& pNumSAT = Painel(pSAT, "pNumSAT" + s);
    auto& lTitNumSAT = pNumSAT.Novo<TRotulo>("lTitNumSAT" + s);
    lTitNumSAT.Ancora = TAncora::alEsquerda;
    lTitNumSAT.Alinhamento = TAlinhamento::taDireita;
    lTitNumSAT.Texto = "SAT N°: ";
    auto& lNumSAT = pNumSAT.Novo<TRotulo>("lNumSAT" + s);
    lNumSAT.Ancora = TAncora::alCliente;
    lNumSAT.Fonte.Negrito = true;
    Memo(pSAT, "lDataHora" + s);
    Memo(banda, "lChaveAcesso" + s, TAlinhamento::taCentro, 8);
    for (const char* n : {"bcChaveAcesso1", "bcChaveAcesso2"}) {
        // A gap above each half, so the two read as two symbols.
        auto& gap = Painel(banda, std::string("pGap") + n + s);
        // An empty panel would otherwise have nothing to hold its 4 pixels open.
        gap.AutoAjustar = false;
        gap.Altura = 4;
        auto& bc = banda.Novo<TCodigoBarras>(n + s);
        bc.Ancora = TAncora::alTopo;
        bc.Altura = kAlturaBarras;
        bc.LarguraModulo = 0;
    }
    auto& pQRCode = Painel(banda, "pQRCode" + s);
    auto& img = pQRCode.Novo<TImagem>("imgQRCode" + s);
    img.Ancora = TAncora::alCliente;
    img.Altura = kAlturaQRCode;
    // Scaling in proportion keeps the modules square inside a box that is wider than high; a QR
    // code stretched in one direction may not scan.
    img.Proporcional = true;
    img.Centralizar = true;
    // Being a child of pQRCode, the side text disappears along with it when the QR code is
    // switched off.
    auto& pTexto = Painel(pQRCode, "pTextoLateral" + s, TAncora::alDireita);
    auto& pConsumidor = Painel(pTexto, "pConsumidorLateral" + s);
    Memo(pConsumidor, "lTitConsumidorLateral" + s, TAlinhamento::taEsquerda, 8, true, "Consumidor");
    Memo(pConsumidor, "mConsumidorLateral" + s, TAlinhamento::taEsquerda, 8);
    auto& pNumSATLateral = Painel(pTexto, "pNumSATLateral" + s);
    auto& lTitLateral = pNumSATLateral.Novo<TRotulo>("lTitNumSATLateral" + s);
    lTitLateral.Ancora = TAncora::alEsquerda;
    lTitLateral.Texto = "N° Série SAT ";
    lTitLateral.Fonte = TFonte{"Arial", 8, true};
    auto& lNumLateral = pNumSATLateral.Novo<TRotulo>("lNumSATLateral" + s);
    lNumLateral.Ancora = TAncora::alCliente;
    lNumLateral.Fonte.Tamanho = 8;
    Memo(pTexto, "lDataHoraLateral" + s, TAlinhamento::taEsquerda, 8);
    Memo(pTexto, "mMsgAppQRCodeLateral" + s, TAlinhamento::taEsquerda, 7);
    Memo(pTexto, "lAsteriscoLateral" + s, TAlinhamento::taEsquerda, 7, false,
         "* Valor Aproximado dos Tributos dos Itens");
}

// The end of a report: the rule, the application message, the software house and the final gap.
void Fim(TContainer& banda, const std::string& s)
{
    Regua(banda, "rlFim" + s);
    Memo(banda, "mMsgAppQRCode" + s, TAlinhamento::taCentro, 8);
    Memo(banda, "mSwHouseSite" + s, TAlinhamento::taCentro, 8);
    auto& gap = Painel(banda, "pEspacoFinal" + s);
    // The height comes from EspacoFinal when the report starts; it must not shrink back to the
    // panel's empty content.
    gap.AutoAjustar = false;
}

// The test lines of homologation: the title and three rows of ">".
std::string TextoTeste(int caracteres)
{
    // At least one character, as a measured width may hold none, and a negative count cast to
    // size_t would become a huge length.
    const std::string linha(static_cast<size_t>(std::max(caracteres, 1)), '>');
    return std::string("= T E S T E =") + kCRLF + kCRLF + linha + kCRLF + linha + kCRLF + linha;
}

// Street, number and complement; district, city and CEP on the next line.
std::string EnderecoEmitente(const TEmit& emit)
{
    // Gives for example "RUA A, 10 - SALA 2" on the first line and the district, the city and the
    // CEP on the second. A blank number or complement is left out together with its separator.
    const TenderEmit& e = emit.EnderEmit;
    std::string r = TrimText(e.xLgr);
    if (!Vazio(e.nro))
        r += ", " + TrimText(e.nro);
    if (!Vazio(e.xCpl))
        r += " - " + TrimText(e.xCpl);
    r += kCRLF;
    std::string linha2;
    if (!Vazio(e.xBairro))
        linha2 = TrimText(e.xBairro);
    if (!Vazio(e.xMun))
        linha2 += " - " + TrimText(e.xMun);
    // The CEP is a number here, so zero means that none was given.
    if (e.CEP != 0)
        linha2 += " - " + FormatCEPFromInt(e.CEP);
    return r + linha2;
}

// Sistema and Site, a line each, when not blank.
std::string SwHouseSite(const TZURoDFeReport& extrato)
{
    std::string r;
    // The break goes in only when a line is already there, so with a blank Sistema the Site stands
    // alone with no empty line above it.
    for (const std::string& p : {extrato.Sistema(), extrato.Site()})
        if (!Vazio(p))
            r += (r.empty() ? "" : kCRLF) + TrimText(p);
    return r;
}

// Hides the control when the text is blank, so that it does not leave an empty line in the
// receipt.
void MostrarSeHouver(TControleTexto& controle, const std::string& texto)
{
    controle.Texto = texto;
    controle.Visivel = !Vazio(texto);
}

} // namespace

TZURoSATExtratoFortesFr::TZURoSATExtratoFortesFr(TZURoSATExtratoFortes& AExtrato)
    : rlVenda("rlVenda"), rlCancelamento("rlCancelamento"), FExtrato(AExtrato)
{
    // Both trees are built although one print uses only one of them: AplicarLogo looks its
    // controls up in both and would throw if one were missing.
    MontarVenda();
    MontarCancelamento();

    // The logo: a file's picture replaces the component's; without a file, the picture it has.
    if (FExtrato.LogoVisible()) {
        const std::string& logo = FExtrato.Logo();
        std::error_code erro;
        // The form with an error code returns false for a path that cannot be examined, instead of
        // throwing, and the component's own picture is then used.
        if (!logo.empty() && std::filesystem::is_regular_file(logo, erro)) {
            // A file that cannot be read is a picture that does not load.
            Bytes bytes;
            std::string falha;
            ReadBytesFromFile(logo, bytes, falha);
            // This control only tests whether the bytes are a picture. The one kept for the
            // reports is loaded further down from PictureLogo, so a file and a component picture
            // end in the same path.
            TImagem prova("prova");
            FLogo = TDFeReportFortes::CarregarLogo(prova, bytes);
            // A file that does not load also empties the component's picture, so an earlier logo
            // is not printed in its place.
            FExtrato.SetPictureLogo(FLogo ? bytes : std::string());
        } else {
            FLogo = !FExtrato.PictureLogo().empty();
        }
        if (FLogo) {
            TImagem imagem("imagem");
            // The component's bytes may fail to load as well; FLogo then turns false and
            // AplicarLogo hides the logo panel.
            FLogo = TDFeReportFortes::CarregarLogo(imagem, FExtrato.PictureLogo());
            FFiguraLogo = imagem.Figura;
        }
    }
    AplicarLogo();
}

// Must run before either report does: the handlers dereference FpCFe without testing it, and those
// of the cancellation also FpCFeCanc, which may be null for a sale. The constructor does not need
// the documents.
void TZURoSATExtratoFortesFr::Definir(const TCFe& ACFe, const cfecanc::TCFeCanc* ACFeCanc,
                                      TZURoSATExtratoLayOut ALayOut)
{
    FpCFe = &ACFe;
    FpCFeCanc = ACFeCanc;
    FResumido = ALayOut == TZURoSATExtratoLayOut::lResumido;
}

// The cast gives null both for an unknown name and for a control of another type, so either
// mistake ends in an exception naming the control and the report. Renaming a control where it is
// built therefore means changing its lookups too.
template <class T> T& TZURoSATExtratoFortesFr::Controle(TRelatorio& ARelatorio, const std::string& ANome)
{
    T* c = dynamic_cast<T*>(ARelatorio.ProcurarControle(ANome));
    if (!c)
        throw EZURoException("Controle " + ANome + " não encontrado em " + ARelatorio.Nome);
    return *c;
}

// Measures a string that grows by one character until it no longer fits. With a width of 200 and
// 7.5 for each character the result is 26, as 26 take 195 and 27 would take 202.5. It is 0 when
// not even one fits, and the limit of 1000 ends the loop if the font measures as zero wide. The
// control must already have its laid-out width.
int TZURoSATExtratoFortesFr::CaracteresNaLargura(const TControleTexto& AControle, char c,
                                                 IMedidorTexto& AMedidor)
{
    const double largura = AControle.LarguraAtual();
    int n = 0;
    while (AMedidor.Largura(std::string(static_cast<size_t>(n + 1), c), AControle.Fonte) <= largura &&
           n < 1000)
        ++n;
    return n;
}

void TZURoSATExtratoFortesFr::AplicarLogo()
{
    for (const auto& [rl, s] :
         {std::pair<TRelatorio*, std::string>{&rlVenda, ""}, {&rlCancelamento, "Canc"}}) {
        auto& paLogo = Controle<TPainel>(*rl, "paLogo" + s);
        auto& imgLogo = Controle<TImagem>(*rl, "imgLogo" + s);
        auto& pCliche = Controle<TPainel>(*rl, "pCliche" + s);
        paLogo.Visivel = FLogo;
        // Without a logo the cliché keeps the centred alignment it was built with.
        if (!FLogo)
            continue;
        imgLogo.Figura = FFiguraLogo;
        imgLogo.AutoAjustar = FExtrato.LogoAutoSize();
        imgLogo.Esticar = FExtrato.LogoStretch();
        imgLogo.Centralizar = FExtrato.LogoCenter();
        // Stretching and keeping the proportions exclude each other, so one is the negation of the
        // other.
        imgLogo.Proporcional = !FExtrato.LogoStretch();
        imgLogo.Largura = FExtrato.LogoWidth();
        imgLogo.Altura = FExtrato.LogoHeigth();
        // Text beside the logo starts at the left; text below it is centred.
        const TAlinhamento alinhamento =
            FExtrato.ImprimeLogoLateral() ? TAlinhamento::taEsquerda : TAlinhamento::taCentro;
        if (FExtrato.ImprimeLogoLateral()) {
            paLogo.Ancora = TAncora::alEsquerda;
            paLogo.Largura = FExtrato.LogoWidth();
            paLogo.Altura = FExtrato.LogoHeigth();
            // Takes back the LogoAutoSize set above: beside the cliché the picture has to stay
            // within the panel's fixed width.
            imgLogo.AutoAjustar = false;
            // The cliché gets the width that the logo leaves, which is why the headers are laid
            // out again before any text is fitted to them.
            pCliche.Ancora = TAncora::alCliente;
        } else {
            paLogo.Ancora = TAncora::alTopo;
            imgLogo.Ancora = TAncora::alTopo;
            // Above the cliché the logo is centred whatever LogoCenter says.
            imgLogo.Centralizar = true;
            imgLogo.AutoAjustar = false;
            pCliche.Ancora = TAncora::alTopo;
        }
        for (const char* nome : {"lNomeFantasia", "lRazaoSocial", "lEndereco"})
            Controle<TMemo>(*rl, nome + s).Alinhamento = alinhamento;
    }
}

// --- The sale report --------------------------------------------------------------------------

void TZURoSATExtratoFortesFr::MontarVenda()
{
    // The bands are created in the order in which they print: header, items with their totals,
    // payments, fiscal notes, then delivery, contributor notes and footer as summary bands of the
    // report itself.
    TRelatorio& r = rlVenda;
    // The handlers capture this, so the form has to stay at the same address for as long as its
    // reports are used.
    r.AntesImprimir = [this](TRelatorio& rl, bool& p) { rlVendaBeforePrint(rl, p); };
    // Turns a member function into the callback that a band expects; the member pointer is
    // captured by value because the callback outlives this method.
    const auto handler = [this](void (TZURoSATExtratoFortesFr::*h)(TBanda&, bool&)) {
        return [this, h](TBanda& b, bool& p) { (this->*h)(b, p); };
    };

    TSubDetalhe& cabecalho = r.NovoSubDetalhe("rlbsCabecalho");
    Cliche(cabecalho.NovaBanda("rlbDadosCliche"), "");
    // The text between angle brackets is a mark that PreencherCabecalho replaces with the number.
    Memo(cabecalho.NovaBanda("rlbNumExtrato"), "lNumeroExtrato", TAlinhamento::taCentro, 9, true,
         "EXTRATO N° <NUMERO> do CUPOM FISCAL ELETRÔNICO - SAT");
    TBanda& teste = cabecalho.NovaBanda("rlbTeste");
    Memo(teste, "lTeste", TAlinhamento::taCentro, 9, true);
    teste.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlbTesteBeforePrint);
    TBanda& consumidor = cabecalho.NovaBanda("rlbConsumidor");
    Regua(consumidor, "rlConsumidor1");
    Memo(consumidor, "lCPF_CNPJ", TAlinhamento::taEsquerda, 8, false, "CPF/CNPJ Consumidor: <CPF_CNPJ>");
    Memo(consumidor, "lRazaoSocialNome", TAlinhamento::taEsquerda, 8, false, "Razão Social/Nome: <xNome>");
    Regua(consumidor, "rlConsumidor2");
    consumidor.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlbConsumidorBeforePrint);
    TBanda& legenda = cabecalho.NovaBanda("rlbLegenda");
    auto& lCabItem = legenda.Novo<TRotulo>("lCabItem");
    lCabItem.Ancora = TAncora::alTopo;
    lCabItem.Fonte = TFonte{"Arial", 7};
    lCabItem.Texto = "#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$";
    Regua(legenda, "rlLegenda");
    legenda.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlbLegendaBeforePrint);

    TSubDetalhe& itens = r.NovoSubDetalhe("rlsbDetItem");
    // This handler moves FNumItem, and the item and adjustment bands below all read the item at
    // that index.
    itens.AoBuscarRegistro = [this](int n, bool& fim) { rlsbDetItemDataRecord(n, fim); };
    TBanda& detItem = itens.NovaBanda("rlbDetItem");
    auto& lSequencia = detItem.Novo<TRotulo>("lSequencia");
    lSequencia.Ancora = TAncora::alEsquerda;
    lSequencia.Largura = 20;
    lSequencia.Fonte = kFonteItem;
    auto& lTotalItem = detItem.Novo<TRotulo>("lTotalItem");
    lTotalItem.Ancora = TAncora::alDireita;
    lTotalItem.Largura = 52;
    lTotalItem.Alinhamento = TAlinhamento::taDireita;
    lTotalItem.Fonte = kFonteItem;
    // Takes the width left between the sequence and the total, so the number of characters in an
    // item line is known only at print time.
    auto& mLinhaItem = detItem.Novo<TMemo>("mLinhaItem");
    mLinhaItem.Ancora = TAncora::alCliente;
    mLinhaItem.Fonte = kFonteItem;
    detItem.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlbDetItemBeforePrint);
    const auto ajuste = [&](const char* banda, const char* titulo, const char* valor,
                            void (TZURoSATExtratoFortesFr::*h)(TBanda&, bool&)) {
        TBanda& b = itens.NovaBanda(banda);
        // Skipping three characters drops "rlb" from the band's name: "rlbDescItem" gives the
        // panel "pDescItem", and Linha then makes the title "lTitDescItem" out of "lDescItem".
        Linha(b, std::string("p") + (banda + 3), titulo, valor, 8);
        b.AntesImprimir = handler(h);
        return &b;
    };
    ajuste("rlbDescItem", "desconto sobre item", "lDescItem",
           &TZURoSATExtratoFortesFr::rlbDescItemBeforePrint);
    ajuste("rlbAcresItem", "acréscimo sobre item", "lAcresItem",
           &TZURoSATExtratoFortesFr::rlbAcresItemBeforePrint);
    ajuste("rlbRatDescSubTot", "rateio de desconto sobre subtotal", "lRatDescSubTot",
           &TZURoSATExtratoFortesFr::rlbRatDescSubTotBeforePrint);
    ajuste("rlbRatAcresSubTot", "rateio de acréscimo sobre subtotal", "lRatAcresSubTot",
           &TZURoSATExtratoFortesFr::rlbRatAcresSubTotBeforePrint);
    TBanda* deducao = ajuste("rlbDeducISSQN", "Dedução para ISSQN", "lDeducISSQN",
                             &TZURoSATExtratoFortesFr::rlbDeducISSQNBeforePrint);
    // A second row in the same band, so the calculation base shows or hides together with the
    // deduction.
    Linha(*deducao, "pBaseCalcISSQN", "Base de cálculo ISSQN", "lBaseCalcISSQN", 8);
    Intervalo(itens, "rlbGapDescAcres", TTipoBanda::btDetalhe).AntesImprimir =
        handler(&TZURoSATExtratoFortesFr::rlbGapDescAcresBeforePrint);
    Intervalo(itens, "rlbGapTotItens", TTipoBanda::btSumario).AntesImprimir =
        handler(&TZURoSATExtratoFortesFr::rlbGapTotItensBeforePrint);
    const auto total = [&](const char* banda, const char* titulo, const char* valor,
                           void (TZURoSATExtratoFortesFr::*h)(TBanda&, bool&), int tamanho = 8,
                           bool negrito = false) {
        // The totals are summary bands of the item section, so they come after the last item. In
        // the summary layout the item bands hide themselves one by one and the totals still print.
        TBanda& b = itens.NovaBanda(banda, TTipoBanda::btSumario);
        Linha(b, std::string("p") + (banda + 3), titulo, valor, tamanho, negrito);
        b.AntesImprimir = handler(h);
    };
    total("rlbTotalBruto", "Total Bruto de Itens", "lTotalBruto",
          &TZURoSATExtratoFortesFr::rlbTotalBrutoBeforePrint);
    total("rlbSubDescAcresItem", "Total de descontos / acréscimos sobre item", "lDescAcresItem",
          &TZURoSATExtratoFortesFr::rlbSubDescAcresItemBeforePrint);
    total("rlbDescontos", "Desconto sobre subtotal", "lDescSubTot",
          &TZURoSATExtratoFortesFr::rlbDescontosBeforePrint);
    total("rlbAcrescimos", "Acréscimo sobre subtotal", "lAcresSubTot",
          &TZURoSATExtratoFortesFr::rlbAcrescimosBeforePrint);
    total("rlbTotal", "TOTAL R$", "lTotal", &TZURoSATExtratoFortesFr::rlbTotalBeforePrint, 13, true);

    TSubDetalhe& pagamentos = r.NovoSubDetalhe("rlsbPagamentos");
    pagamentos.AoBuscarRegistro = [this](int n, bool& fim) { rlsbPagamentosDataRecord(n, fim); };
    Intervalo(pagamentos, "rlbGapPagamentos", TTipoBanda::btCabecalho);
    TBanda& pagamento = pagamentos.NovaBanda("rlbPagamento");
    Linha(pagamento, "pPagamento", "", "lPagamento", 9);
    // Linha named this label after the value. Here the title changes with each payment, and from
    // now on it is found only under the new name.
    Controle<TRotulo>(rlVenda, "lTitPagamento").Nome = "lMeioPagamento";
    pagamento.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlbPagamentoBeforePrint);
    TBanda& troco = pagamentos.NovaBanda("rlbTroco", TTipoBanda::btSumario);
    Linha(troco, "pTroco", "Troco R$", "lTroco", 13);
    troco.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlbTrocoBeforePrint);

    TSubDetalhe& obsFisco = r.NovoSubDetalhe("rlsbObsFisco");
    // Counts the lines gathered in FObsFisco, not the document's notes, because a line of the
    // program's own may come first.
    obsFisco.AoBuscarRegistro = [this](int n, bool& fim) { rlsbObsFiscoDataRecord(n, fim); };
    TBanda& linhaFisco = obsFisco.NovaBanda("rlbObsFisco");
    Memo(linhaFisco, "mObsFisco", TAlinhamento::taEsquerda, 9);
    linhaFisco.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlbObsFiscoBeforePrint);

    TBanda& entrega = r.NovaBanda("rlDadosEntrega", TTipoBanda::btSumario);
    Memo(entrega, "mEndEnt", TAlinhamento::taEsquerda, 8);
    entrega.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlDadosEntregaBeforePrint);

    TBanda& obs = r.NovaBanda("rlObsContrib", TTipoBanda::btSumario);
    Memo(obs, "lTitObsContrib", TAlinhamento::taEsquerda, 8, false, "OBSERVAÇÕES DO CONTRIBUINTE");
    Memo(obs, "mObsContrib", TAlinhamento::taEsquerda, 8, true);
    auto& pLei = Linha(obs, "pLei12741", "Valor aproximado dos Tributos deste Cupom R$", "lValLei12741", 8);
    // Only the amount is bold; the row was built in normal weight.
    Controle<TRotulo>(rlVenda, "lValLei12741").Fonte.Negrito = true;
    // Placed inside the row's panel, so that hiding pLei12741 also removes the reference to the
    // law.
    Memo(pLei, "lLei12741", TAlinhamento::taEsquerda, 8, false, "(conforme Lei Fed. 12.741/2012)");
    auto& pAsterisco = Painel(obs, "pAsterisco");
    Memo(pAsterisco, "lAsterisco", TAlinhamento::taEsquerda, 8, false,
         "* Valor Aproximado dos Tributos dos Itens");
    obs.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlObsContribBeforePrint);

    TBanda& rodape = r.NovaBanda("rlbRodape", TTipoBanda::btSumario);
    Regua(rodape, "rlRodape");
    RodapeDocumento(rodape, "");
    Fim(rodape, "");
    rodape.AntesImprimir = handler(&TZURoSATExtratoFortesFr::rlbRodapeBeforePrint);
}

// Serves both reports. The issuer and the environment come from the sale in either case, while
// AnCFe is the number of the document being printed, the sale's or the cancellation's. The
// controls must have their final width before the call, because two texts are shrunk to fit and
// the test rows are counted against it.
void TZURoSATExtratoFortesFr::PreencherCabecalho(TRelatorio& ARelatorio, const std::string& ASufixo,
                                                 int AnCFe)
{
    const TCFe& c = *FpCFe;
    IMedidorTexto& medidor = ARelatorio.Medidor();
    Controle<TMemo>(ARelatorio, "lNomeFantasia" + ASufixo).Texto = c.Emit.xFant;
    Controle<TMemo>(ARelatorio, "lRazaoSocial" + ASufixo).Texto = c.Emit.xNome;
    Controle<TMemo>(ARelatorio, "lEndereco" + ASufixo).Texto = EnderecoEmitente(c.Emit);
    std::string documentos = "CNPJ:" + c.Emit.CNPJ;
    if (!Vazio(c.Emit.IE))
        documentos += " IE:" + TrimText(c.Emit.IE);
    if (!Vazio(c.Emit.IM))
        documentos += " IM:" + TrimText(c.Emit.IM);
    auto& lDocumentos = Controle<TMemo>(ARelatorio, "lEmitCNPJ_IE_IM" + ASufixo);
    lDocumentos.Texto = documentos;
    // Comes after the text is set, since the fitting measures it; the size goes no lower than 6.
    TDFeReportFortes::DiminuirFonteSeNecessario(lDocumentos, kTamanhoMinimo, medidor);

    const bool homologacao = c.ide.tpAmb == TfisTipoAmbiente::taHomologacao;
    auto& lNumero = Controle<TMemo>(ARelatorio, "lNumeroExtrato" + ASufixo);
    // The mark is replaced in the control's own text and is gone afterwards, so a form serves one
    // document. Number 42 prints as "000042", and a homologation receipt shows "000000" instead of
    // its number.
    lNumero.Texto = FastReplace(lNumero.Texto, "<NUMERO>", homologacao ? "000000" : ZeroPadNumber(AnCFe, 6));
    TDFeReportFortes::DiminuirFonteSeNecessario(lNumero, kTamanhoMinimo, medidor);
    auto& lTeste = Controle<TMemo>(ARelatorio, "lTeste" + ASufixo);
    // Filled in production too, where rlbTesteBeforePrint keeps the band from printing.
    lTeste.Texto = TextoTeste(CaracteresNaLargura(lTeste, '>', medidor));
}

void TZURoSATExtratoFortesFr::rlVendaBeforePrint(TRelatorio& ARelatorio, bool&)
{
    const TCFe& c = *FpCFe;
    FNumItem = 0;
    FNumPagto = 0;
    FNumObs = 0;
    // Emptied before it is filled, so that running the report again does not double the notes.
    FObsFisco.clear();
    // The tax regime's sentence goes in first and therefore prints above the document's own notes.
    if (c.Emit.cRegTrib == TfisRegTrib::RTSimplesNacional)
        FObsFisco.push_back("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
    // Each note becomes one line, its field and its text joined by a hyphen.
    for (int i = 0; i < c.obsFisco.Count(); ++i)
        FObsFisco.push_back(c.obsFisco.Items(i).xCampo + "-" + c.obsFisco.Items(i).xTexto);

    // The logo's placement changed the cliché's width: lay the header out again before fitting.
    Controle<TBanda>(ARelatorio, "rlbDadosCliche").Distribuir(ARelatorio.LarguraBandas());
    PreencherCabecalho(ARelatorio, "", c.ide.nCFe);

    // In the side layout the SAT data, the asterisk note and the application message stand beside
    // the QR code, so their centred copies are hidden.
    const bool lateral = FExtrato.ImprimeQRCodeLateral();
    Venda<TPainel>("pSATSerieHora").Visivel = !lateral;
    // Set once more in rlObsContribBeforePrint, which also takes the summary layout into account.
    Venda<TPainel>("pAsterisco").Visivel = !lateral;
    auto& mMsgApp = Venda<TMemo>("mMsgAppQRCode");
    mMsgApp.Visivel = !lateral && !Vazio(FExtrato.MsgAppQRCode());
    mMsgApp.Texto = FExtrato.MsgAppQRCode();
    Venda<TPainel>("pEspacoFinal").Altura = FExtrato.EspacoFinal();

    // The QR code has to repeat the receipt's own values: key, emission time, total, consumer
    // document and the signature carried by the CF-e. The document is trimmed so that a blank one
    // enters as empty.
    const std::string conteudo =
        FExtrato.CalcularConteudoQRCode(c.infCFe.ID, c.ide.DataHoraEmissao(), c.Total.vCFe.ToDouble(),
                                        TrimText(c.Dest.CNPJCPF), c.ide.assinaturaQRCODE);
    PreencherRodapeDocumento(ARelatorio, "", c.infCFe.ID, c.ide.nserieSAT, c.ide.DataHoraEmissao(), conteudo,
                             true);
    MostrarSeHouver(Venda<TMemo>("mSwHouseSite"), SwHouseSite(FExtrato));
}

// Fills one key block, chosen by the suffix: the sale's, or one of the two in the cancellation
// report. The serial number and the date go to both of their copies, so a change of layout needs
// nothing more than a change of visibility.
void TZURoSATExtratoFortesFr::PreencherRodapeDocumento(TRelatorio& ARelatorio, const std::string& ASufixo,
                                                       const std::string& AID, int AnserieSAT,
                                                       TDateTime AdhEmi, const std::string& AConteudoQRCode,
                                                       bool AConsumidorLateral)
{
    const auto rotulo = [&](const std::string& n) -> TRotulo& {
        return Controle<TRotulo>(ARelatorio, n + ASufixo);
    };
    const auto memo = [&](const std::string& n) -> TMemo& {
        return Controle<TMemo>(ARelatorio, n + ASufixo);
    };
    const std::string serie = SerieSAT(AnserieSAT);
    const std::string data = DataHora(AdhEmi);
    rotulo("lNumSAT").Texto = serie;
    memo("lDataHora").Texto = data;
    rotulo("lNumSATLateral").Texto = serie;
    memo("lDataHoraLateral").Texto = data;
    memo("lChaveAcesso").Texto = FormatAccessKey(AID);
    // The 44 digits are split in two halves of 22, each a barcode of its own. AID must hold the
    // digits alone, without a "CFe" prefix, or both halves would shift.
    Controle<TCodigoBarras>(ARelatorio, "bcChaveAcesso1" + ASufixo).Texto = AID.substr(0, 22);
    // substr throws when it starts beyond the end, hence the test for a shorter key.
    Controle<TCodigoBarras>(ARelatorio, "bcChaveAcesso2" + ASufixo).Texto =
        AID.size() > 22 ? AID.substr(22, 22) : "";

    const bool lateral = FExtrato.ImprimeQRCodeLateral();
    auto& img = Controle<TImagem>(ARelatorio, "imgQRCode" + ASufixo);
    Controle<TPainel>(ARelatorio, "pQRCode" + ASufixo).Visivel = FExtrato.ImprimeQRCode();
    // The code is drawn only when it will be seen.
    if (FExtrato.ImprimeQRCode())
        TDFeReportFortes::DesenharQRCode(img, AConteudoQRCode, kModuloQRCode);
    Controle<TPainel>(ARelatorio, "pTextoLateral" + ASufixo).Visivel = lateral;
    MostrarSeHouver(memo("mMsgAppQRCodeLateral"), FExtrato.MsgAppQRCode());
    // The note explains the tax amounts on the item lines, so it belongs only to a sale printed
    // with its items.
    memo("lAsteriscoLateral").Visivel = ASufixo.empty() && !FResumido;
    const std::string consumidor = AConsumidorLateral ? TextoConsumidorLateral() : std::string();
    memo("mConsumidorLateral").Texto = consumidor;
    // The panel includes the title "Consumidor", which must not stand alone above an empty text.
    Controle<TPainel>(ARelatorio, "pConsumidorLateral" + ASufixo).Visivel = !consumidor.empty();
}

// Sets the widths that depend on the laid-out band, which is why the footer handlers call it and
// the builders do not. With panels 280 wide, the SAT title gets 280 / 2 - 16 = 124, the side text
// 140 and its label 70. The lower limit matters for a panel under 32 wide, where the first result
// would be negative.
void TZURoSATExtratoFortesFr::AjustarLarguras(TRelatorio& ARelatorio, const std::string& ASufixo)
{
    auto& pSAT = Controle<TPainel>(ARelatorio, "pSATSerieHora" + ASufixo);
    Controle<TRotulo>(ARelatorio, "lTitNumSAT" + ASufixo).Largura =
        std::max(0.0, pSAT.LarguraAtual() / 2 - 16);
    auto& pQRCode = Controle<TPainel>(ARelatorio, "pQRCode" + ASufixo);
    auto& pTexto = Controle<TPainel>(ARelatorio, "pTextoLateral" + ASufixo);
    pTexto.Largura = pQRCode.LarguraAtual() / 2;
    Controle<TRotulo>(ARelatorio, "lTitNumSATLateral" + ASufixo).Largura = pTexto.Largura / 2;
}

// Document and name give "document - name", and either one alone stands by itself. With neither,
// the text is the "not identified" sentence if ImprimeCPFNaoInformado is on, else it is empty and
// the caller hides the panel.
std::string TZURoSATExtratoFortesFr::TextoConsumidorLateral() const
{
    const TDest& dest = FpCFe->Dest;
    const std::string documento = TrimText(dest.CNPJCPF);
    std::string texto = TrimText(dest.xNome);
    if (texto.empty() && FExtrato.ImprimeCPFNaoInformado() && documento.empty())
        texto = "CONSUMIDOR NÃO IDENTIFICADO";
    if (!documento.empty())
        texto = FormatCNPJOrCPF(documento) + (texto.empty() ? "" : " - " + texto);
    return texto;
}

// The document decides: without one nothing prints, even if there is a name, unless
// ImprimeCPFNaoInformado is on. On false the marks are still in the texts, so the caller has to
// hide the band or panel.
bool TZURoSATExtratoFortesFr::PreencherConsumidor(TRelatorio& ARelatorio, const std::string& ASufixo)
{
    const TDest& dest = FpCFe->Dest;
    const std::string documento = TrimText(dest.CNPJCPF);
    if (documento.empty() && !FExtrato.ImprimeCPFNaoInformado())
        return false;
    auto& lDocumento = Controle<TMemo>(ARelatorio, "lCPF_CNPJ" + ASufixo);
    lDocumento.Texto =
        FastReplace(lDocumento.Texto, "<CPF_CNPJ>",
                    documento.empty() ? "CONSUMIDOR NÃO IDENTIFICADO" : FormatCNPJOrCPF(documento));
    // The name has a line of its own and is hidden when blank, while the document line stays.
    auto& lNome = Controle<TMemo>(ARelatorio, "lRazaoSocialNome" + ASufixo);
    lNome.Visivel = !Vazio(dest.xNome);
    lNome.Texto = FastReplace(lNome.Texto, "<xNome>", TrimText(dest.xNome));
    return true;
}

void TZURoSATExtratoFortesFr::rlbTesteBeforePrint(TBanda&, bool& PrintIt)
{
    // Serves the cancellation report as well, so it must not look up any control of the sale
    // report.
    PrintIt = FpCFe->ide.tpAmb == TfisTipoAmbiente::taHomologacao;
}

void TZURoSATExtratoFortesFr::rlbConsumidorBeforePrint(TBanda&, bool& PrintIt)
{
    // In the side layout the second test is not reached, and the consumer appears beside the QR
    // code instead.
    PrintIt = !FExtrato.ImprimeQRCodeLateral() && PreencherConsumidor(rlVenda, "");
}

void TZURoSATExtratoFortesFr::rlbLegendaBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = !FResumido;
    auto& legenda = Venda<TRotulo>("lCabItem");
    // Spread to the label's real width, known only now. It starts from the literal and not from
    // the label's current text, so a second run does not space out text that is already spaced.
    legenda.Texto =
        TDFeReportFortes::EspacejarTextoGrafico("#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$",
                                                legenda.LarguraAtual(), legenda.Fonte, rlVenda.Medidor());
}

// RecNo starts at 1 and the index at 0. With three items, records 1 to 3 select indexes 0 to 2,
// and record 4 ends the section. FNumItem is then equal to the count, so the total bands that
// follow must not use it.
void TZURoSATExtratoFortesFr::rlsbDetItemDataRecord(int RecNo, bool& Eof)
{
    FNumItem = RecNo - 1;
    Eof = RecNo > FpCFe->Det.Count();
}

void TZURoSATExtratoFortesFr::rlbDetItemBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = !FResumido;
    if (!PrintIt)
        return;
    const TDetCollectionItem& det = FpCFe->Det.Items(FNumItem);
    const TProd& prod = det.Prod;
    Venda<TRotulo>("lSequencia").Texto = ZeroPadNumber(det.nItem, 3);
    Venda<TRotulo>("lTotalItem").Texto = Dinheiro(prod.vProd);
    // The EAN is used only when it is asked for and filled in; otherwise the line shows the
    // product's own code.
    const std::string codigo =
        FExtrato.ImprimeCodigoEan() && !Vazio(prod.cEAN) ? TrimText(prod.cEAN) : TrimText(prod.cProd);
    const double qCom = prod.qCom.ToDouble();
    // A whole quantity prints without decimals, so 2 units show as "2", and any other goes through
    // the configured mask.
    const std::string Q = qCom == std::trunc(qCom)
                              ? FloatToTextWithSeparator(qCom, ',')
                              : FormatDecimalComma(qCom, FExtrato.CasasDecimais().MaskqCom());
    const std::string U = TrimText(prod.uCom);
    // Fuel has its unit price in three decimals whatever the configured mask says.
    const std::string V = FormatDecimalComma(
        prod.vUnCom, prod.EhCombustivel ? ",0.000" : FExtrato.CasasDecimais().MaskvUnCom());
    // Brings its own blanks and parentheses, so an item without tax adds nothing to the line.
    const std::string tributos =
        det.Imposto.vItem12741 > Money() ? " (" + Dinheiro(det.Imposto.vItem12741) + ") " : std::string();

    auto& mLinhaItem = Venda<TMemo>("mLinhaItem");
    // Two characters are kept free: where 40 fit, C is 38. The asterisk can stand for any
    // character because the item font has a fixed width.
    const int C = CaracteresNaLargura(mLinhaItem, '*', rlVenda.Medidor()) - 2;
    const std::string descricao = TrimText(prod.xProd);
    if (FExtrato.ImprimeEmUmaLinha()) {
        const std::string marca = "[DesProd]";
        // The mark holds the description's place, so that the rest of the line is complete and can
        // be measured before the description is cut to what remains.
        const std::string L = codigo + " " + marca + " " + Q + " " + U + " X " + V + tributos;
        // Never less than a few characters of the description, even when the rest fills the line.
        const int d = std::max(C - TextLength(L), 10);
        mLinhaItem.Texto = FastReplace(L, marca, FillRightToWidth(LeftChars(descricao, d), d));
    } else {
        std::string linha1 = codigo + " " + descricao;
        // A semicolon in the item's additional information starts a new line.
        if (!Vazio(det.infAdProd))
            linha1 += "-" + FastReplace(TrimText(det.infAdProd), ";", kCRLF);
        // Quantity, unit price and tax are spread over the line at the bars. C is -2 when no
        // character fits, so the width is held at 1 or more.
        mLinhaItem.Texto =
            linha1 + kCRLF +
            JustifyBySeparators(Q + "|" + U + " X " + V + "|" + tributos + "|" + "|", std::max(C, 1));
    }
}

// One rule for the four adjustment bands: not in the summary, only with ImprimeDescAcrescItem, and
// only for an amount above zero. The mask supplies the sign, as the document holds discounts as
// positive amounts: 1.50 under "-,0.00" prints with a minus. The label is filled even when the
// band is then skipped.
bool TZURoSATExtratoFortesFr::AjusteDoItem(Money valor, const char* rotulo, const char* mascara)
{
    Venda<TRotulo>(rotulo).Texto = Dinheiro(valor, mascara);
    return !FResumido && FExtrato.ImprimeDescAcrescItem() && valor > Money();
}

void TZURoSATExtratoFortesFr::rlbDescItemBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = AjusteDoItem(FpCFe->Det.Items(FNumItem).Prod.vDesc, "lDescItem", "-,0.00");
}

void TZURoSATExtratoFortesFr::rlbAcresItemBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = AjusteDoItem(FpCFe->Det.Items(FNumItem).Prod.vOutro, "lAcresItem", "+,0.00");
}

void TZURoSATExtratoFortesFr::rlbRatDescSubTotBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = AjusteDoItem(FpCFe->Det.Items(FNumItem).Prod.vRatDesc, "lRatDescSubTot", "-,0.00");
}

void TZURoSATExtratoFortesFr::rlbRatAcresSubTotBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = AjusteDoItem(FpCFe->Det.Items(FNumItem).Prod.vRatAcr, "lRatAcresSubTot", "+,0.00");
}

void TZURoSATExtratoFortesFr::rlbDeducISSQNBeforePrint(TBanda&, bool& PrintIt)
{
    const TISSQN& iss = FpCFe->Det.Items(FNumItem).Imposto.ISSQN;
    // Does not depend on ImprimeDescAcrescItem, unlike the discount and surcharge bands.
    PrintIt = !FResumido && iss.vDeducISSQN > Money();
    Venda<TRotulo>("lDeducISSQN").Texto = Dinheiro(iss.vDeducISSQN, "-,0.00");
    Venda<TRotulo>("lBaseCalcISSQN").Texto = Dinheiro(iss.vBC);
}

void TZURoSATExtratoFortesFr::rlbGapDescAcresBeforePrint(TBanda&, bool& PrintIt)
{
    const TDetCollectionItem& det = FpCFe->Det.Items(FNumItem);
    const TProd& p = det.Prod;
    const Money zero;
    // Repeats the conditions of the adjustment bands above, because the gap is wanted only after
    // an item that printed one of them. A change to AjusteDoItem has to be made here too.
    const bool ajustes = FExtrato.ImprimeDescAcrescItem() &&
                         (p.vDesc > zero || p.vOutro > zero || p.vRatDesc > zero || p.vRatAcr > zero);
    // The last item gets no gap, since rlbGapTotItens follows it: with three items only indexes 0
    // and 1 can have one.
    PrintIt =
        !FResumido && FNumItem + 1 < FpCFe->Det.Count() && (ajustes || det.Imposto.ISSQN.vDeducISSQN > zero);
}

void TZURoSATExtratoFortesFr::rlbGapTotItensBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = !FResumido;
}

void TZURoSATExtratoFortesFr::rlbTotalBrutoBeforePrint(TBanda&, bool& PrintIt)
{
    const TTotal& t = FpCFe->Total;
    const Money zero;
    // The gross total prints only when a net item adjustment or a subtotal adjustment is present;
    // without them the receipt goes straight to the TOTAL line.
    PrintIt = t.ICMSTot.vOutro - t.ICMSTot.vDesc != zero || t.DescAcrEntr.vDescSubtot != zero ||
              t.DescAcrEntr.vAcresSubtot != zero;
    Venda<TRotulo>("lTotalBruto").Texto = Dinheiro(t.ICMSTot.vProd);
}

void TZURoSATExtratoFortesFr::rlbSubDescAcresItemBeforePrint(TBanda&, bool& PrintIt)
{
    const TTotal& t = FpCFe->Total;
    const Money zero;
    // Discounts and surcharges on items are shown as one net amount. A surcharge of 1.00 and a
    // discount of 3.00 give -2.00, printed as 2.00 under the mask with the minus.
    const Money d = t.ICMSTot.vOutro - t.ICMSTot.vDesc;
    PrintIt = d != zero;
    // The sign is removed first because the chosen mask already writes it.
    Venda<TRotulo>("lDescAcresItem").Texto =
        Dinheiro(d < zero ? zero - d : d, d < zero ? "-,0.00" : "+,0.00");
}

void TZURoSATExtratoFortesFr::rlbDescontosBeforePrint(TBanda&, bool& PrintIt)
{
    const Money v = FpCFe->Total.DescAcrEntr.vDescSubtot;
    // The adjustment on the subtotal has its own line, apart from the net of the items.
    PrintIt = v > Money();
    Venda<TRotulo>("lDescSubTot").Texto = Dinheiro(v, "-,0.00");
}

void TZURoSATExtratoFortesFr::rlbAcrescimosBeforePrint(TBanda&, bool& PrintIt)
{
    const Money v = FpCFe->Total.DescAcrEntr.vAcresSubtot;
    PrintIt = v > Money();
    Venda<TRotulo>("lAcresSubTot").Texto = Dinheiro(v, "+,0.00");
}

void TZURoSATExtratoFortesFr::rlbTotalBeforePrint(TBanda&, bool&)
{
    Venda<TRotulo>("lTotal").Texto = Dinheiro(FpCFe->Total.vCFe);
}

void TZURoSATExtratoFortesFr::rlsbPagamentosDataRecord(int RecNo, bool& Eof)
{
    // Counts as the item section does, from record 1 to index 0; a document without payments ends
    // at the first record.
    FNumPagto = RecNo - 1;
    Eof = RecNo > FpCFe->Pagto.Count();
}

void TZURoSATExtratoFortesFr::rlbPagamentoBeforePrint(TBanda&, bool&)
{
    const auto& mp = FpCFe->Pagto.Items(FNumPagto);
    // The payment code is turned into its description, so each means of payment names its own row.
    Venda<TRotulo>("lMeioPagamento").Texto = TfisCodigoMPToDescription(mp.cMP);
    Venda<TRotulo>("lPagamento").Texto = Dinheiro(mp.vMP);
}

void TZURoSATExtratoFortesFr::rlbTrocoBeforePrint(TBanda&, bool& PrintIt)
{
    // The change line is left out when nothing was given back.
    PrintIt = FpCFe->Pagto.vTroco > Money();
    Venda<TRotulo>("lTroco").Texto = Dinheiro(FpCFe->Pagto.vTroco);
}

void TZURoSATExtratoFortesFr::rlsbObsFiscoDataRecord(int RecNo, bool& Eof)
{
    FNumObs = RecNo - 1;
    // The size is cast so that both sides of the comparison are signed. An empty list ends the
    // section at once, and rlbObsFiscoBeforePrint then has no line to index.
    Eof = RecNo > static_cast<int>(FObsFisco.size());
}

void TZURoSATExtratoFortesFr::rlbObsFiscoBeforePrint(TBanda&, bool&)
{
    Venda<TMemo>("mObsFisco").Texto = FObsFisco[static_cast<size_t>(FNumObs)];
}

void TZURoSATExtratoFortesFr::rlDadosEntregaBeforePrint(TBanda&, bool& PrintIt)
{
    const TEntrega& e = FpCFe->Entrega;
    // The band prints when at least one of these five fields is filled; a state alone does not
    // count as an address.
    PrintIt = !Vazio(TrimText(e.xLgr) + TrimText(e.nro) + TrimText(e.xCpl) + TrimText(e.xBairro) +
                     TrimText(e.xMun));
    if (!PrintIt)
        return;
    std::string t = "ENDEREÇO DE ENTREGA: " + TrimText(e.xLgr);
    if (!Vazio(e.nro))
        t += ", " + TrimText(e.nro);
    if (!Vazio(e.xCpl))
        t += " " + TrimText(e.xCpl);
    if (!Vazio(e.xBairro))
        t += " " + TrimText(e.xBairro);
    // The state is written only behind a city, as in "SAO PAULO-SP".
    if (!Vazio(e.xMun))
        t += " " + TrimText(e.xMun) + "-" + e.UF;
    Venda<TMemo>("mEndEnt").Texto = t;
}

void TZURoSATExtratoFortesFr::rlObsContribBeforePrint(TBanda&, bool& PrintIt)
{
    const TCFe& c = *FpCFe;
    const Money lei = c.Total.vCFeLei12741;
    // Either part is enough to print the band, and the lines below then hide the part that is
    // missing. The asterisk note has no say in this, so it does not bring the band out by itself.
    PrintIt = !Vazio(c.InfAdic.infCpl) || (FExtrato.ImprimeMsgOlhoNoImposto() && lei > Money());
    auto& obs = Venda<TMemo>("mObsContrib");
    obs.Texto = FastReplace(TrimText(c.InfAdic.infCpl), ";", kCRLF);
    obs.Visivel = !Vazio(obs.Texto);
    // Has to stay the same test as in the band's condition above, or the band could print without
    // its reason.
    Venda<TPainel>("pLei12741").Visivel = FExtrato.ImprimeMsgOlhoNoImposto() && lei > Money();
    Venda<TRotulo>("lValLei12741").Texto = Dinheiro(lei);
    Venda<TPainel>("pAsterisco").Visivel = !FResumido && !FExtrato.ImprimeQRCodeLateral();
}

void TZURoSATExtratoFortesFr::rlbRodapeBeforePrint(TBanda&, bool&)
{
    // Done here and not at the start of the report, because the panels' laid-out widths are
    // needed.
    AjustarLarguras(rlVenda, "");
}

// --- The cancellation report ------------------------------------------------------------------

void TZURoSATExtratoFortesFr::MontarCancelamento()
{
    TRelatorio& r = rlCancelamento;
    r.AntesImprimir = [this](TRelatorio& rl, bool& p) { rlCancelamentoBeforePrint(rl, p); };

    TBanda& cabecalho = r.NovaBanda("rlbCabecalhoCan", TTipoBanda::btCabecalho);
    // The same building blocks as in the sale report; the suffix keeps these names distinct and is
    // what the filling methods receive.
    Cliche(cabecalho, "Canc");
    Memo(cabecalho, "lNumeroExtratoCanc", TAlinhamento::taCentro, 9, true,
         "EXTRATO N° <NUMERO> do CUPOM FISCAL ELETRÔNICO - SAT");
    Memo(cabecalho, "lCancelamento", TAlinhamento::taCentro, 11, true, "CANCELAMENTO");
    TBanda& teste = r.NovaBanda("rlbTesteCan", TTipoBanda::btCabecalho);
    Memo(teste, "lTesteCanc", TAlinhamento::taCentro, 9, true);
    // Shares the sale's handler, which reads only the environment of the sale document.
    teste.AntesImprimir = [this](TBanda& b, bool& p) { rlbTesteBeforePrint(b, p); };

    TBanda& dados = r.NovaBanda("rlbDadosCupomCancelado");
    Regua(dados, "rlDadosCupomCancelado");
    Memo(dados, "lTitDadosCupomCancelado", TAlinhamento::taCentro, 8, true,
         "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO");
    // A panel of its own lets the consumer be hidden while the total in the same band still
    // prints.
    auto& pConsumidor = Painel(dados, "pConsumidorCanc");
    Memo(pConsumidor, "lCPF_CNPJCanc", TAlinhamento::taEsquerda, 8, false, "CPF/CNPJ Consumidor: <CPF_CNPJ>");
    Memo(pConsumidor, "lRazaoSocialNomeCanc", TAlinhamento::taEsquerda, 8, false,
         "Razão Social/Nome: <xNome>");
    auto& pTotal = Painel(dados, "pTotalCanc");
    auto& lTitTotal = pTotal.Novo<TRotulo>("lTitTotalCan");
    lTitTotal.Ancora = TAncora::alEsquerda;
    lTitTotal.Texto = "TOTAL R$   ";
    lTitTotal.Fonte.Negrito = true;
    auto& lTotal = pTotal.Novo<TRotulo>("lTotalCan");
    lTotal.Ancora = TAncora::alCliente;
    lTotal.Alinhamento = TAlinhamento::taDireita;
    lTotal.Fonte.Negrito = true;
    dados.AntesImprimir = [this](TBanda& b, bool& p) { rlbDadosCupomCanceladoBeforePrint(b, p); };

    TBanda& rodape = r.NovaBanda("rlbCanRodape", TTipoBanda::btSumario);
    // The first block, "Canc", carries the cancelled sale's key and QR code; the second, "Canc2",
    // those of the cancellation itself. The rule and title between them tell the reader which is
    // which.
    RodapeDocumento(rodape, "Canc");
    Regua(rodape, "rlDadosCancelamento");
    Memo(rodape, "lTitDadosCancelamento", TAlinhamento::taCentro, 8, true,
         "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO");
    RodapeDocumento(rodape, "Canc2");
    Fim(rodape, "Canc");
    rodape.AntesImprimir = [this](TBanda& b, bool& p) { rlbCanRodapeBeforePrint(b, p); };
}

void TZURoSATExtratoFortesFr::rlCancelamentoBeforePrint(TRelatorio& ARelatorio, bool&)
{
    const TCFe& c = *FpCFe;
    // The cancellation is dereferenced without a test, so this report may run only after Definir
    // was given one.
    const cfecanc::TCFeCanc& canc = *FpCFeCanc;
    // The logo may have changed the cliché's width, and the fitting in PreencherCabecalho measures
    // against it.
    Controle<TBanda>(ARelatorio, "rlbCabecalhoCan").Distribuir(ARelatorio.LarguraBandas());
    // The number in the header is the cancellation's own, while the issuer comes from the sale.
    PreencherCabecalho(ARelatorio, "Canc", canc.ide.nCFe);

    const bool lateral = FExtrato.ImprimeQRCodeLateral();
    for (const char* s : {"Canc", "Canc2"})
        Canc<TPainel>(std::string("pSATSerieHora") + s).Visivel = !lateral;
    auto& mMsgApp = Canc<TMemo>("mMsgAppQRCodeCanc");
    mMsgApp.Visivel = !lateral && !Vazio(FExtrato.MsgAppQRCode());
    mMsgApp.Texto = FExtrato.MsgAppQRCode();
    Canc<TPainel>("pEspacoFinalCanc").Altura = FExtrato.EspacoFinal();

    // The QR code here is calculated again from the sale's values, as on its own receipt, with the
    // consumer beside it in the side layout.
    PreencherRodapeDocumento(
        ARelatorio, "Canc", c.infCFe.ID, c.ide.nserieSAT, c.ide.DataHoraEmissao(),
        FExtrato.CalcularConteudoQRCode(c.infCFe.ID, c.ide.DataHoraEmissao(), c.Total.vCFe.ToDouble(),
                                        TrimText(c.Dest.CNPJCPF), c.ide.assinaturaQRCODE),
        true);
    // Key, time, total and signature now come from the cancellation document; the last argument
    // leaves the consumer out of this block.
    PreencherRodapeDocumento(
        ARelatorio, "Canc2", canc.infCFe.ID, canc.ide.nserieSAT, canc.ide.DataHoraEmissao(),
        FExtrato.CalcularConteudoQRCode(canc.infCFe.ID, canc.ide.DataHoraEmissao(),
                                        canc.Total.vCFe.ToDouble(), TrimText(canc.Dest.CNPJCPF),
                                        canc.ide.assinaturaQRCODE),
        false);
    MostrarSeHouver(Canc<TMemo>("mSwHouseSiteCanc"), SwHouseSite(FExtrato));
}

void TZURoSATExtratoFortesFr::rlbDadosCupomCanceladoBeforePrint(TBanda&, bool&)
{
    // Hides only the panel, since the cancelled total has to appear whether or not there is a
    // consumer.
    Canc<TPainel>("pConsumidorCanc").Visivel = PreencherConsumidor(rlCancelamento, "Canc");
    Canc<TRotulo>("lTotalCan").Texto = Dinheiro(FpCFe->Total.vCFe);
    auto& pTotal = Canc<TPainel>("pTotalCanc");
    // Title and amount share the row in halves, taken from the width the panel has at this moment.
    Canc<TRotulo>("lTitTotalCan").Largura = pTotal.LarguraAtual() / 2;
}

void TZURoSATExtratoFortesFr::rlbCanRodapeBeforePrint(TBanda&, bool&)
{
    // Each block has its own panels, so both need their widths set.
    AjustarLarguras(rlCancelamento, "Canc");
    AjustarLarguras(rlCancelamento, "Canc2");
}
