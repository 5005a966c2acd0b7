/*
 * Writes VFP-e payment requests as Integrador XML and reads requests and replies back into fields.
 * To write, IniciarRequisicao opens the groups on a local TGerador and leaves them open,
 * TParametro adds entries in call order, and FinalizarRequisicao closes the groups and returns the
 * text. To read, an object is cleared first and then filled tag by tag through a TLeitor. Replies
 * also keep the raw text in FXML and, when read as XML, pass the same text to IntegradorResposta.
 */
#include "fisVFPe.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "fisGerador.h"
#include "fisLeitor.h"

namespace
{

using K = TfisTipoCampo;

// The shortest decimal text of the number, with a comma (10.5 -> "10,5").
std::string DecimalCurtoComVirgula(double valor)
{
    // The shortest form of a double takes at most 24 characters, so it always fits and the error
    // code needs no check.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, valor);
    std::string texto(buf, res.ptr);
    // to_chars writes a point whatever the locale, so this replacement holds everywhere. A whole
    // amount such as 10.0 comes out as "10", without a comma.
    std::replace(texto.begin(), texto.end(), '.', ',');
    return texto;
}

// Starts a request: the call of "VFP-e" with the validator key as constructor
// parameter, then the parameter list.
void IniciarRequisicao(TGerador& gerador, int identificador, const std::string& metodo,
                       const std::string& chaveAcessoValidador)
{
    TMetodo m(gerador);
    // Switched off because the constructor must stand between the opening of Metodo and
    // Parametros. Left on, GerarMetodo would open Parametros first and the constructor would land
    // inside it.
    m.AdicionarParametros = false;
    m.GerarMetodo(identificador, "VFP-e", metodo);
    TConstrutor(gerador).GerarConstructor("chaveAcessoValidador", chaveAcessoValidador);
    // Left open on purpose: the caller's parameters go inside it, and FinalizarRequisicao closes
    // it.
    gerador.wGrupo("Parametros");
}

// Uses a new TMetodo with AdicionarParametros at its default, not the one from IniciarRequisicao.
// That default must be true, or the Parametros group opened by hand would stay open.
std::string FinalizarRequisicao(TGerador& gerador)
{
    TMetodo(gerador).FinalizarMetodo();
    return gerador.ArquivoFormatoXML;
}

// A plain substring test on lowercased copies: the word counts anywhere in the text, inside a
// value as well as in a tag name.
bool ContemSemCaixa(const std::string& texto, std::string procurado)
{
    std::string t = texto;
    auto baixa = [](std::string& s) {
        // The lambda takes unsigned char because tolower is undefined for negative values, which
        // accented bytes give where char is signed.
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    baixa(t);
    baixa(procurado);
    return t.find(procurado) != std::string::npos;
}

std::string Texto(TLeitor& leitor, const char* tag)
{
    return leitor.rCampo(K::tcStr, tag).AsText();
}

int Inteiro(TLeitor& leitor, const char* tag)
{
    return static_cast<int>(leitor.rCampo(K::tcInt, tag).AsInteger());
}

double Decimal(TLeitor& leitor, const char* tag)
{
    return leitor.rCampo(K::tcDe2, tag).AsFloat();
}

// The same text is set as both file and group, so callers can read tags at once without opening a
// group first.
TLeitor LeitorDe(const std::string& xml)
{
    TLeitor leitor;
    leitor.SetArquivo(xml);
    leitor.SetGrupo(xml);
    return leitor;
}

} // namespace

// --- Writers ----------------------------------------------------------------

void TMetodo::GerarMetodo(int valor, const std::string& componente, const std::string& metodo)
{
    // Integrador, Componente and Metodo stay open on return; FinalizarMetodo must follow on the
    // same generator.
    FGerador.wGrupo("Integrador");
    FGerador.wGrupo("Identificador");
    FGerador.wCampo(K::tcStr, "", "Valor", 1, 99, 1, std::to_string(valor));
    FGerador.wGrupo("/Identificador");
    // The attribute is written as part of the group name, which is why FinalizarMetodo closes the
    // group with the bare name.
    FGerador.wGrupo("Componente Nome=\"" + componente + "\"");
    FGerador.wGrupo("Metodo Nome=\"" + metodo + "\"");
    // FinalizarMetodo makes the same test, so the flag must not change between the two calls on
    // one object, or the groups no longer balance.
    if (AdicionarParametros)
        FGerador.wGrupo("Parametros");
}

// Closes in the reverse order of opening. Identificador is not listed because GerarMetodo has
// already closed it.
void TMetodo::FinalizarMetodo()
{
    if (AdicionarParametros)
        FGerador.wGrupo("/Parametros");
    FGerador.wGrupo("/Metodo");
    FGerador.wGrupo("/Componente");
    FGerador.wGrupo("/Integrador");
}

void TParametro::GerarParametro(const std::string& nome, const TfisValor& valor, TfisTipoCampo tipo, bool escape)
{
    // Text with a CDATA section is written as it stands, since escaping its "<" would turn the
    // section into literal text. This switches escaping off for the whole value, so anything
    // around the section must already be valid XML. IsText comes first so that numbers never reach
    // TextRef.
    const bool cdata = valor.IsText() && valor.TextRef().find("<![CDATA[") != std::string::npos;
    FGerador.wGrupo("Parametro");
    FGerador.wCampo(K::tcStr, "", "Nome", 1, 99, 1, nome);
    FGerador.wCampo(tipo, "", "Valor", 1, 99, 1, valor, {}, escape && !cdata);
    FGerador.wGrupo("/Parametro");
}

// The constructor has a Parametros group of its own, nested in Construtor and separate from the
// one that holds the method's parameters.
void TConstrutor::GerarConstructor(const std::string& nome, const std::string& valor)
{
    FGerador.wGrupo("Construtor");
    FGerador.wGrupo("Parametros");
    TParametro(FGerador).GerarParametro(nome, valor, K::tcStr);
    FGerador.wGrupo("/Parametros");
    FGerador.wGrupo("/Construtor");
}

// --- Requests ---------------------------------------------------------------

void TEnviarPagamento::Clear()
{
    // Only these eight fields are reset. The currency, the payment origin and the three switches
    // keep their values, also when SetAsXMLString reads a new request.
    Identificador = 0;
    ChaveAcessoValidador.clear();
    ChaveRequisicao.clear();
    Estabelecimento.clear();
    SerialPOS.clear();
    CNPJ.clear();
    IcmsBase = 0;
    ValorTotalVenda = 0;
}

std::string TEnviarPagamento::AsXMLString() const
{
    TGerador g;
    IniciarRequisicao(g, Identificador, "EnviarPagamento", ChaveAcessoValidador);
    TParametro p(g);
    p.GerarParametro("ChaveRequisicao", ChaveRequisicao, K::tcStr);
    p.GerarParametro("Estabelecimento", Estabelecimento, K::tcStr);
    p.GerarParametro("SerialPos", SerialPOS, K::tcStr);
    p.GerarParametro("Cnpj", CNPJ, K::tcStr);
    p.GerarParametro("IcmsBase", IcmsBase, K::tcDe2);
    // With the retained key the total goes out as text in its shortest form, so 10.5 is sent as
    // "10,5"; with another key it goes through the generator's own tcDe2 format, as IcmsBase does.
    if (ChaveAcessoValidador == ChaveAcessoValidadorRetida)
        p.GerarParametro("ValorTotalVenda", DecimalCurtoComVirgula(ValorTotalVenda), K::tcStr);
    else
        p.GerarParametro("ValorTotalVenda", ValorTotalVenda, K::tcDe2);
    p.GerarParametro("HabilitarMultiplosPagamentos", HabilitarMultiplosPagamentos, K::tcBoolStr);
    p.GerarParametro("HabilitarControleAntiFraude", HabilitarControleAntiFraude, K::tcBoolStr);
    p.GerarParametro("CodigoMoeda", CodigoMoeda, K::tcStr);
    p.GerarParametro("EmitirCupomNFCE", EmitirCupomNFCE, K::tcBoolStr);
    p.GerarParametro("OrigemPagamento", OrigemPagamento, K::tcStr);
    return FinalizarRequisicao(g);
}

// The reader works on this object itself, so its fields are cleared and then overwritten.
void TEnviarPagamento::SetAsXMLString(const std::string& xml)
{
    TEnviarPagamentoR(*this).LerXml(xml);
}

std::string TStatusPagamento::AsXMLString() const
{
    TGerador g;
    IniciarRequisicao(g, Identificador, "EnviarStatusPagamento", ChaveAcessoValidador);
    TParametro p(g);
    p.GerarParametro("CodigoAutorizacao", CodigoAutorizacao, K::tcStr);
    p.GerarParametro("Bin", Bin, K::tcStr);
    p.GerarParametro("DonoCartao", DonoCartao, K::tcStr);
    p.GerarParametro("DataExpiracao", DataExpiracao, K::tcStr);
    p.GerarParametro("InstituicaoFinanceira", InstituicaoFinanceira, K::tcStr);
    p.GerarParametro("Parcelas", Parcelas, K::tcInt);
    p.GerarParametro("CodigoPagamento", CodigoPagamento, K::tcStr);
    p.GerarParametro("ValorPagamento", ValorPagamento, K::tcDe2);
    p.GerarParametro("idFila", IDFila, K::tcInt);
    p.GerarParametro("Tipo", Tipo, K::tcStr);
    p.GerarParametro("UltimosQuatroDigitos", UltimosQuatroDigitos, K::tcInt);
    return FinalizarRequisicao(g);
}

// The spelling of parameter names differs by method: "cnpj" here, "Cnpj" in EnviarPagamento and
// "CNPJ" in RespostaFiscal. XML names and values are case-sensitive, so they should not be
// unified.
std::string TVerificarStatusValidador::AsXMLString() const
{
    TGerador g;
    IniciarRequisicao(g, Identificador, "VerificarStatusValidador", ChaveAcessoValidador);
    TParametro p(g);
    p.GerarParametro("idFila", IDFila, K::tcInt);
    p.GerarParametro("cnpj", CNPJ, K::tcStr);
    return FinalizarRequisicao(g);
}

std::string TRespostaFiscal::AsXMLString() const
{
    TGerador g;
    IniciarRequisicao(g, Identificador, "RespostaFiscal", ChaveAcessoValidador);
    TParametro p(g);
    p.GerarParametro("idFila", IDFila, K::tcInt);
    p.GerarParametro("ChaveAcesso", ChaveAcesso, K::tcStr);
    p.GerarParametro("Nsu", Nsu, K::tcStr);
    p.GerarParametro("NumerodeAprovacao", NumerodeAprovacao, K::tcStr);
    p.GerarParametro("Bandeira", Bandeira, K::tcStr);
    p.GerarParametro("Adquirente", Adquirente, K::tcStr);
    p.GerarParametro("CNPJ", CNPJ, K::tcStr);
    p.GerarParametro("ImpressaoFiscal", ImpressaoFiscal, K::tcStr);
    p.GerarParametro("NumeroDocumento", NumeroDocumento, K::tcStr);
    return FinalizarRequisicao(g);
}

// Returns true whatever the text holds, so the result does not tell whether a tag was missing.
bool TEnviarPagamentoR::LerXml(const std::string& xml)
{
    FPagamento.Clear();
    TLeitor leitor = LeitorDe(xml);
    FPagamento.Identificador = Inteiro(leitor, "identificador");
    FPagamento.ChaveAcessoValidador = Texto(leitor, "chaveAcessoValidador");
    FPagamento.ChaveRequisicao = Texto(leitor, "chaveRequisicao");
    FPagamento.Estabelecimento = Texto(leitor, "Estabelecimento");
    FPagamento.CNPJ = Texto(leitor, "CNPJ");
    FPagamento.SerialPOS = Texto(leitor, "SerialPOS");
    FPagamento.IcmsBase = Decimal(leitor, "IcmsBase");
    FPagamento.ValorTotalVenda = Decimal(leitor, "ValorTotalVenda");
    return true;
}

// --- Replies ----------------------------------------------------------------

void TRespostaPagamento::Clear()
{
    IDPagamento = 0;
    Mensagem.clear();
    StatusPagamento.clear();
    Retorno.clear();
    IntegradorResposta.Clear();
    FXML.clear();
}

void TRespostaPagamento::SetXML(const std::string& xml)
{
    // Must come before FXML is set, because Clear empties it. For the same reason the argument
    // must not be this object's own FXML.
    Clear();
    FXML = xml;
    TLeitor leitor = LeitorDe(xml);
    IDPagamento = Inteiro(leitor, "IDPagamento");
    Mensagem = Texto(leitor, "Mensagem");
    StatusPagamento = Texto(leitor, "StatusPagamento");
    Retorno = Texto(leitor, "retorno");
    IntegradorResposta.LerResposta(xml);
}

void TRespostaStatusPagamento::Clear()
{
    Retorno.clear();
    IntegradorResposta.Clear();
    FXML.clear();
}

void TRespostaStatusPagamento::SetXML(const std::string& xml)
{
    Clear();
    FXML = xml;
    // A reply may be bare text instead of XML. When neither word occurs, as in "OK", the whole
    // text is the result and IntegradorResposta stays cleared; otherwise the text is parsed and
    // the tag is read.
    if (!ContemSemCaixa(xml, "retorno") && !ContemSemCaixa(xml, "Integrador")) {
        Retorno = xml;
        return;
    }
    TLeitor leitor = LeitorDe(xml);
    Retorno = Texto(leitor, "retorno");
    IntegradorResposta.LerResposta(xml);
}

// Assigning a fresh object returns every member to its declared initial value, so a field added
// later needs no line here.
void TRespostaVerificarStatusValidador::Clear()
{
    *this = TRespostaVerificarStatusValidador{};
}

void TRespostaVerificarStatusValidador::SetXML(const std::string& xml)
{
    Clear();
    FXML = xml;
    // There is no branch for bare text as in TRespostaStatusPagamento; the reply is read as XML
    // whatever it holds, and FXML keeps the original.
    TLeitor leitor = LeitorDe(xml);
    CodigoAutorizacao = Texto(leitor, "CodigoAutorizacao");
    Bin = Texto(leitor, "Bin");
    DonoCartao = Texto(leitor, "DonoCartao");
    DataExpiracao = Texto(leitor, "DataExpiracao");
    InstituicaoFinanceira = Texto(leitor, "InstituicaoFinanceira");
    Parcelas = Inteiro(leitor, "Parcelas");
    UltimosQuatroDigitos = Inteiro(leitor, "UltimosQuatroDigitos");
    CodigoPagamento = Texto(leitor, "CodigoPagamento");
    ValorPagamento = Decimal(leitor, "ValorPagamento");
    IDFila = Inteiro(leitor, "idFila");
    Tipo = Texto(leitor, "Tipo");
    Retorno = Texto(leitor, "retorno");
    IntegradorResposta.LerResposta(xml);
}

void TRetornoRespostaFiscal::Clear()
{
    IdRespostaFiscal.clear();
    IntegradorResposta.Clear();
    FXML.clear();
}

void TRetornoRespostaFiscal::SetXML(const std::string& xml)
{
    Clear();
    FXML = xml;
    // The same split as in TRespostaStatusPagamento: a bare "123" becomes the identifier directly.
    if (!ContemSemCaixa(xml, "retorno") && !ContemSemCaixa(xml, "Integrador")) {
        IdRespostaFiscal = xml;
        return;
    }
    TLeitor leitor = LeitorDe(xml);
    // In the XML form the identifier arrives in the tag "retorno", not in one named after the
    // field.
    IdRespostaFiscal = Texto(leitor, "retorno");
    IntegradorResposta.LerResposta(xml);
}
