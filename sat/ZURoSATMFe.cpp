/*
 * Turns each SAT command into a named method call with "name=value" parameters on the integrator
 * and returns the answer text unparsed. The command methods only choose the method name and
 * prepare the values; Chamar fills the shared integrator object and sends it. The activation code
 * and session number are read from FOwner at each call, so a change there takes effect on the next
 * command. The payment validator messages go through VFPe instead, which calls a typed integrator
 * method and brackets it with the start and end of a command on FSATComponente. The constructor
 * takes over two integrator events and the destructor gives them back.
 */
#include "ZURoSATMFe.h"

#include <cctype>

#include "ZURoSAT.h"
#include "ZURoSATErro.h"
#include "fisVFPe.h"

namespace
{

std::string Num(int valor)
{
    return std::to_string(valor);
}

std::string SoDigitos(const std::string& texto)
{
    // "CFe3524" gives "3524". The cast below is needed because isdigit is undefined for negative
    // char values, which UTF-8 bytes can be.
    std::string d;
    for (char c : texto)
        if (std::isdigit(static_cast<unsigned char>(c)))
            d += c;
    return d;
}

bool Branco(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string CompactarXmlMFe(const std::string& xml)
{
    // Example: "<a>", a line break, "<b> x </b>", a line break and "</a>" come out as "<a><b> x
    // </b></a>". The breaks have a tag on both sides and go; the blanks around x touch text on one
    // side and stay.
    std::string saida;
    saida.reserve(xml.size());
    std::size_t i = 0;
    while (i < xml.size()) {
        // A run of blanks is dropped when it stands between two tags (or at
        // either end of the text), and kept whole inside text content.
        if (Branco(xml[i])) {
            std::size_t fim = i;
            while (fim < xml.size() && Branco(xml[fim]))
                ++fim;
            // The test looks at the output, not the input, so an empty output counts as following
            // a tag and leading blanks are dropped when a tag comes next. Text made only of blanks
            // gives an empty string.
            const bool aposTag = saida.empty() || saida.back() == '>';
            const bool antesDeTag = fim == xml.size() || xml[fim] == '<';
            if (!(aposTag && antesDeTag))
                saida.append(xml, i, fim - i);
            i = fim;
            continue;
        }
        // A CDATA section or a comment is copied as it is.
        if (xml.compare(i, 9, "<![CDATA[") == 0) {
            const std::size_t fim = xml.find("]]>", i);
            // The 3 takes in the closing "]]>". A section that is never closed is copied to the
            // end of the text, which also ends the loop.
            const std::size_t ate = fim == std::string::npos ? xml.size() : fim + 3;
            saida.append(xml, i, ate - i);
            i = ate;
            continue;
        }
        saida += xml[i++];
    }
    return saida;
}

TZURoSATMFe_integrador_XML::TZURoSATMFe_integrador_XML(IZURoSATDono& owner, TZURoSAT& sat,
                                                       TZURoIntegrador* integrador)
    : TZURoSATClass(owner), FSATComponente(sat), FIntegrador(integrador)
{
    // Raised before any event is replaced. A constructor that throws gets no destructor call, so
    // there must be nothing to restore at this point.
    if (!FIntegrador)
        throw EZURoSATErro("Componente ZURoIntegrador não atribuido a ZURoSAT");
    FModeloStr = "MFe_Integrador_XML";
    // The old handlers have to be saved before the assignments below overwrite them.
    FOldOnGetNumeroSessao = FIntegrador->OnGetNumeroSessao;
    FOldOnGravarLog = FIntegrador->OnGravarLog;
    // Both handlers hold the component by reference, so it must outlive this driver or, at least,
    // the time the handlers stay on the integrator.
    FIntegrador->OnGetNumeroSessao = [&sat](int& numero) { numero = sat.numeroSessao(); };
    FIntegrador->OnGravarLog = [&sat](const std::string& linha, bool& tratado) {
        sat.DoLog(linha);
        tratado = true;
    };
}

TZURoSATMFe_integrador_XML::~TZURoSATMFe_integrador_XML()
{
    // After IntegradorLiberado the pointer is null and the events are left alone. Otherwise the
    // saved handlers replace whatever is there, including a handler assigned while the driver was
    // alive.
    if (FIntegrador) {
        FIntegrador->OnGetNumeroSessao = std::move(FOldOnGetNumeroSessao);
        FIntegrador->OnGravarLog = std::move(FOldOnGravarLog);
    }
}

TZURoIntegrador& TZURoSATMFe_integrador_XML::Vinculado()
{
    // The constructor refuses a null integrator, but IntegradorLiberado can clear the link later,
    // so every use asks again here.
    if (!FIntegrador)
        throw EZURoSATErro("Componente ZURoIntegrador não atribuido a ZURoSAT");
    return *FIntegrador;
}

std::string TZURoSATMFe_integrador_XML::Chamar(const std::string& metodo, const TParametros& parametros)
{
    TZURoIntegrador& integrador = Vinculado();
    // Clearing must come before the name and parameters are set: the integrator object is reused
    // from call to call, and parameters are added to its list, not replaced.
    integrador.Clear();
    integrador.NomeComponente = "MF-e";
    integrador.NomeMetodo = metodo;
    // A vector of pairs keeps the parameters in the order each command lists them. For example,
    // {"subComando", "1"} is added as "subComando=1".
    for (const auto& [nome, valor] : parametros)
        integrador.Parametros.Add(nome + "=" + valor);
    return integrador.Enviar(true);
}

std::string TZURoSATMFe_integrador_XML::AssociarAssinatura(const std::string& CNPJvalue,
                                                           const std::string& assinaturaCNPJs)
{
    return Chamar("AssociarAssinatura", {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()},
                                         {"cnpjValue", CNPJvalue},
                                         {"assinaturaCNPJs", assinaturaCNPJs}});
}

std::string TZURoSATMFe_integrador_XML::AtivarSAT(int subComando, const std::string& CNPJ, int cUF)
{
    // The integrator's method names follow no single pattern: some end in "MFe", some in "MFE",
    // and others equal the C++ name. They cannot be derived from the method they stand in.
    return Chamar("AtivarMFe", {{"subComando", Num(subComando)},
                                {"codigoDeAtivacao", FOwner.codigoDeAtivacao()},
                                {"CNPJ", CNPJ},
                                {"cUF", Num(cUF)}});
}

std::string TZURoSATMFe_integrador_XML::AtualizarSoftwareSAT()
{
    return Chamar("AtualizarSoftwareMFe", {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()}});
}

std::string TZURoSATMFe_integrador_XML::BloquearSAT()
{
    return Chamar("BloquearMFe", {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()}});
}

std::string TZURoSATMFe_integrador_XML::CancelarUltimaVenda(const std::string& chave,
                                                            const std::string& dadosCancelamento)
{
    // The key may come with its "CFe" prefix, as in the XML Id; only its digits are sent.
    return Chamar("CancelarUltimaVenda",
                  {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()},
                   {"chave", SoDigitos(chave)},
                   {"dadosCancelamento", "<![CDATA[" + CompactarXmlMFe(dadosCancelamento) + "]]>"}});
}

std::string TZURoSATMFe_integrador_XML::ComunicarCertificadoICPBRASIL(const std::string& certificado)
{
    return Chamar("ComunicarCertificadoICPBRASIL",
                  {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()}, {"certificado", certificado}});
}

std::string TZURoSATMFe_integrador_XML::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao)
{
    // The three bars are added after compaction and inside the CDATA section, so
    // "<config></config>" travels as "<config></config>|||".
    return Chamar("ConfigurarInterfaceDeRedeMFE",
                  {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()},
                   {"dadosConfiguracao", "<![CDATA[" + CompactarXmlMFe(dadosConfiguracao) + "|||]]>"}});
}

std::string TZURoSATMFe_integrador_XML::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    // cNumeroDeSessao is the earlier session being asked about, not the session of this request,
    // which the integrator obtains through the event set in the constructor.
    return Chamar("ConsultarNumeroSessao",
                  {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()}, {"cNumeroDeSessao", Num(cNumeroDeSessao)}});
}

std::string TZURoSATMFe_integrador_XML::ConsultarSAT()
{
    // The one command here that sends no activation code, hence the empty parameter list.
    return Chamar("ConsultarMFe", {});
}

std::string TZURoSATMFe_integrador_XML::ConsultarStatusOperacional()
{
    return Chamar("ConsultarStatusOperacionalMFE", {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()}});
}

std::string TZURoSATMFe_integrador_XML::DesbloquearSAT()
{
    return Chamar("DesbloquearMFe", {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()}});
}

std::string TZURoSATMFe_integrador_XML::EnviarDadosVenda(const std::string& dadosVenda)
{
    // The session number doubles as the document number of the sale. TesteFimAFim sends the same
    // kind of XML without it.
    return Chamar("EnviarDadosVenda", {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()},
                                       {"dadosVenda", "<![CDATA[" + CompactarXmlMFe(dadosVenda) + "]]>"},
                                       {"nrDocumento", Num(FOwner.numeroSessao())}});
}

std::string TZURoSATMFe_integrador_XML::ExtrairLogs()
{
    return Chamar("ExtrairLogs", {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()}});
}

std::string TZURoSATMFe_integrador_XML::TesteFimAFim(const std::string& dadosVenda)
{
    return Chamar("TesteFimAFim", {{"codigoDeAtivacao", FOwner.codigoDeAtivacao()},
                                   {"dadosVenda", "<![CDATA[" + CompactarXmlMFe(dadosVenda) + "]]>"}});
}

std::string TZURoSATMFe_integrador_XML::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia,
                                                               int opcao, const std::string& novoCodigo)
{
    // An empty first argument means the configured activation code; an emergency code has to be
    // passed explicitly.
    const std::string codigo =
        codigoDeAtivacaoOuEmergencia.empty() ? FOwner.codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
    // The new code is sent as its own confirmation, so the two can never differ here. A mistyped
    // code must be caught by the caller beforehand.
    return Chamar("TrocarCodigoDeAtivacao", {{"codigoDeAtivacao", codigo},
                                             {"opcao", Num(opcao)},
                                             {"novoCodigo", novoCodigo},
                                             {"confNovoCodigo", novoCodigo}});
}

// Both types are deduced from the member pointer, so a caller just names the integrator method.
// The template can be defined here because its only uses are the four methods below. Once
// IniciaComando has returned, the command is ended exactly once, whether the integrator answers or
// throws.
template <class TResposta, class TPedido>
std::unique_ptr<TResposta>
TZURoSATMFe_integrador_XML::VFPe(const std::string& nome, TPedido& pedido,
                                 std::unique_ptr<TResposta> (TZURoIntegrador::*metodo)(TPedido&))
{
    FSATComponente.DoLog(nome);
    FSATComponente.IniciaComando();
    std::unique_ptr<TResposta> resposta;
    try {
        // Vinculado is called inside the try so that a missing integrator also ends the command
        // before its exception goes on.
        resposta = (Vinculado().*metodo)(pedido);
    } catch (...) {
        FSATComponente.FinalizaComandoSemSessao({});
        throw;
    }
    // Kept outside the try: an exception raised here would otherwise reach the handler and end the
    // command a second time. A null answer is reported as empty text and returned as null, so
    // callers must check it.
    FSATComponente.FinalizaComandoSemSessao(resposta ? resposta->XML() : std::string());
    return resposta;
}

std::unique_ptr<TRespostaPagamento> TZURoSATMFe_integrador_XML::EnviarPagamento(TEnviarPagamento& pagamento)
{
    return VFPe("EnviarPagamento", pagamento, &TZURoIntegrador::EnviarPagamento);
}

std::unique_ptr<TRespostaStatusPagamento> TZURoSATMFe_integrador_XML::EnviarStatusPagamento(TStatusPagamento& status)
{
    return VFPe("EnviarStatusPagamento", status, &TZURoIntegrador::EnviarStatusPagamento);
}

std::unique_ptr<TRespostaVerificarStatusValidador>
TZURoSATMFe_integrador_XML::VerificarStatusValidador(TVerificarStatusValidador& status)
{
    return VFPe("VerificarStatusValidador", status, &TZURoIntegrador::VerificarStatusValidador);
}

std::unique_ptr<TRetornoRespostaFiscal> TZURoSATMFe_integrador_XML::RespostaFiscal(TRespostaFiscal& resposta)
{
    // Despite its name, resposta is the request here; the integrator's answer is the returned
    // TRetornoRespostaFiscal.
    return VFPe("RespostaFiscal", resposta, &TZURoIntegrador::RespostaFiscal);
}
