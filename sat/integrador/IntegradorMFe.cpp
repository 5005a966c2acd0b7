/*
 * Connects the "MF-e" component of the integrator emulator to an emulated SAT device. The
 * registered handler reduces homologation names to plain ones, picks the call's parameters by
 * name, converts numbers and a few formats to what the device takes, and wraps the device's reply
 * in an integrator answer. One device serves all calls, so activation, sales and cancellations act
 * on the same object.
 */
#include "IntegradorMFe.h"

#include <cstdlib>
#include <memory>

#include "IntegradorEmulador.h"
#include "SATEmulador.h"
#include "ZURoText.h"

namespace
{

// Absent, empty or non-numeric text gives 0, so the device receives 0 for a missing number.
int Inteiro(const std::string& texto)
{
    return std::atoi(texto.c_str());
}

// Empty text is not a number here, so a missing key gets no prefix in CancelarUltimaVenda.
bool SoDigitos(const std::string& texto)
{
    if (texto.empty())
        return false;
    for (char c : texto)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The device's reply (Windows-1252) inside the answer, as UTF-8 text.
std::string Responder(const TRequisicaoIntegrador& r, const TRespostaEmulador& resposta)
{
    // A null reply becomes an empty retorno. Conversion comes before escaping because the answer
    // around it is UTF-8.
    const std::string retorno = resposta.nula ? std::string() : AnsiToNative(resposta.bytes);
    // "AP" says only that the integrator carried the call through; the device's own result, errors
    // included, is inside retorno.
    return MontarRespostaIntegrador(r.Identificador, "AP", "Requisição processada",
                                    "<retorno>" + EscaparXmlIntegrador(retorno) + "</retorno>");
}

} // namespace

void RegistrarMFe(TIntegradorEmulador& emulador)
{
    // The handler shares ownership, so the device lives as long as any copy of the handler. Its
    // folder sits under the emulator's state folder, beside the stored answers.
    auto mfe = std::make_shared<TSATEmulador>(emulador.PastaEstado() + "/mfe");
    emulador.Registrar("MF-e", [mfe](const TRequisicaoIntegrador& r) {
        // Homologation calls run as the plain ones.
        std::string metodo = r.Metodo;
        // These names must match the comparisons below: a method missing here still runs under its
        // plain name, but its H form ends in the "EE" answer.
        static const char* const kMetodos[] = {
            "AssociarAssinatura", "AtivarMFe", "AtualizarSoftwareMFe", "BloquearMFe", "CancelarUltimaVenda",
            "ComunicarCertificadoICPBRASIL", "ConfigurarInterfaceDeRedeMFE", "ConsultarNumeroSessao",
            "ConsultarMFe", "ConsultarStatusOperacionalMFE", "DesbloquearMFe", "EnviarDadosVenda",
            "ExtrairLogs", "TesteFimAFim", "TrocarCodigoDeAtivacao"};
        if (metodo.size() > 1 && metodo[0] == 'H')
            for (const char* m : kMetodos)
                if (metodo.substr(1) == m)
                    metodo = m;

        // The SAT session is the call's numeroSessao.
        const int sessao = Inteiro(r.Parametro("numeroSessao"));
        // Read once for all methods; an absent code arrives as an empty string, and judging it is
        // left to the device.
        const std::string codigo = r.Parametro("codigoDeAtivacao");
        TSATEmulador& d = *mfe;
        if (metodo == "AssociarAssinatura")
            return Responder(r, d.AssociarAssinatura(sessao, codigo, r.Parametro("cnpjValue"),
                                                     r.Parametro("assinaturaCNPJs")));
        if (metodo == "AtivarMFe")
            return Responder(r, d.AtivarSAT(sessao, Inteiro(r.Parametro("subComando")), codigo,
                                            r.Parametro("CNPJ"), Inteiro(r.Parametro("cUF"))));
        if (metodo == "AtualizarSoftwareMFe")
            return Responder(r, d.AtualizarSoftwareSAT(sessao, codigo));
        if (metodo == "BloquearMFe")
            return Responder(r, d.BloquearSAT(sessao, codigo));
        if (metodo == "CancelarUltimaVenda") {
            // The MF-e takes the key's digits.
            std::string chave = r.Parametro("chave");
            // Digits alone get the prefix the device's call is given, so "3525" goes on as
            // "CFe3525". A key that already starts with "CFe" passes unchanged.
            if (SoDigitos(chave))
                chave = "CFe" + chave;
            return Responder(r, d.CancelarUltimaVenda(sessao, codigo, chave, r.Parametro("dadosCancelamento")));
        }
        if (metodo == "ComunicarCertificadoICPBRASIL")
            return Responder(r, d.ComunicarCertificadoICPBRASIL(sessao, codigo, r.Parametro("certificado")));
        if (metodo == "ConfigurarInterfaceDeRedeMFE") {
            std::string dados = r.Parametro("dadosConfiguracao");
            // Removes one closing "|||" from the configuration, so "abc|||" reaches the device as
            // "abc"; text without it is left alone.
            if (dados.size() >= 3 && dados.compare(dados.size() - 3, 3, "|||") == 0)
                dados.erase(dados.size() - 3);
            return Responder(r, d.ConfigurarInterfaceDeRede(sessao, codigo, dados));
        }
        // Two sessions are involved: numeroSessao is this call's own, and cNumeroDeSessao is the
        // earlier one being asked about. The device answers this, not the integrator's stored
        // answers.
        if (metodo == "ConsultarNumeroSessao")
            return Responder(r, d.ConsultarNumeroSessao(sessao, codigo, Inteiro(r.Parametro("cNumeroDeSessao"))));
        if (metodo == "ConsultarMFe")
            return Responder(r, d.ConsultarSAT(sessao));
        if (metodo == "ConsultarStatusOperacionalMFE")
            return Responder(r, d.ConsultarStatusOperacional(sessao, codigo));
        if (metodo == "DesbloquearMFe")
            return Responder(r, d.DesbloquearSAT(sessao, codigo));
        // dadosVenda arrives with CDATA and entities already resolved by the request reader, so it
        // is passed on as it stands.
        if (metodo == "EnviarDadosVenda")
            return Responder(r, d.EnviarDadosVenda(sessao, codigo, r.Parametro("dadosVenda")));
        if (metodo == "ExtrairLogs")
            return Responder(r, d.ExtrairLogs(sessao, codigo));
        if (metodo == "TesteFimAFim")
            return Responder(r, d.TesteFimAFim(sessao, codigo, r.Parametro("dadosVenda")));
        if (metodo == "TrocarCodigoDeAtivacao")
            return Responder(r, d.TrocarCodigoDeAtivacao(sessao, codigo, Inteiro(r.Parametro("opcao")),
                                                         r.Parametro("novoCodigo"),
                                                         r.Parametro("confNovoCodigo")));
        // Reports the name as sent, with any H, rather than the reduced one.
        return MontarRespostaIntegrador(r.Identificador, "EE", "Método desconhecido: " + r.Metodo, "");
    });
}
