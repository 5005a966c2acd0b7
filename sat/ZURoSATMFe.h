#pragma once
// The MF-e driver: the SAT component's commands as method calls of component
// "MF-e" on the MF-e integrator, with named parameters. XML parameters travel
// as CDATA, laid on one line (only the blanks and line breaks between tags
// go; text content is sent as written). The integrator's answer text is the
// command's reply, read by the component like a device library's.
//
// While the driver exists the integrator draws no session of its own (its
// request files carry the SAT component's session) and its log lines go to
// the SAT component's log; both events are put back when the driver goes.
//
// Also the four card-payment validator messages, each as one command of the
// SAT component (busy flag, log) without the session check of a SAT reply.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZURoIntegrador.h"
#include "ZURoSATClass.h"

class TZURoSAT;

class TZURoSATMFe_integrador_XML : public TZURoSATClass
{
  public:
    // Raises EZURoSATErro when the component has no integrator linked.
    TZURoSATMFe_integrador_XML(IZURoSATDono& owner, TZURoSAT& sat, TZURoIntegrador* integrador);
    ~TZURoSATMFe_integrador_XML() override;

    std::string GetModeloStr() const override { return "MFe_Integrador_XML"; }
    void Inicializar() override {}
    void DesInicializar() override {}

    std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) override;
    std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF) override;
    std::string AtualizarSoftwareSAT() override;
    std::string BloquearSAT() override;
    std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) override;
    std::string ComunicarCertificadoICPBRASIL(const std::string& certificado) override;
    std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) override;
    std::string ConsultarNumeroSessao(int cNumeroDeSessao) override;
    std::string ConsultarSAT() override;
    std::string ConsultarStatusOperacional() override;
    std::string DesbloquearSAT() override;
    std::string EnviarDadosVenda(const std::string& dadosVenda) override;
    std::string ExtrairLogs() override;
    std::string TesteFimAFim(const std::string& dadosVenda) override;
    std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                       const std::string& novoCodigo) override;

    std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& pagamento);
    std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& status);
    std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(TVerificarStatusValidador& status);
    std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& resposta);

    TZURoIntegrador* Integrador() const { return FIntegrador; }
    // The integrator is going away: forget it without touching it.
    void IntegradorLiberado() { FIntegrador = nullptr; }

  protected:
    void LoadDLLFunctions() override {}
    void UnloadLibrary() override {}

  private:
    using TParametros = std::vector<std::pair<std::string, std::string>>;
    std::string Chamar(const std::string& metodo, const TParametros& parametros);
    TZURoIntegrador& Vinculado();
    template <class TResposta, class TPedido>
    std::unique_ptr<TResposta> VFPe(const std::string& nome, TPedido& pedido,
                                    std::unique_ptr<TResposta> (TZURoIntegrador::*metodo)(TPedido&));

    TZURoSAT& FSATComponente;
    TZURoIntegrador* FIntegrador;
    TZURoIntegrador::TEventoSessao FOldOnGetNumeroSessao;
    TZURoIntegrador::TEventoLog FOldOnGravarLog;
};

// The XML on one line: blanks and line breaks between tags removed, text
// content untouched.
std::string CompactarXmlMFe(const std::string& xml);
