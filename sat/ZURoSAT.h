#pragma once
// TZURoSAT: the checkout's one way to a SAT fiscal device. It owns the sale
// (CFe) and cancellation (CFeCanc) documents, the network settings (Rede), its
// settings (Config, ConfigArquivos), the last reply and status, and the driver
// chosen by Modelo, and runs every device command through one protocol:
//
//   IniciaComando   a fresh session number, the busy flag
//   the host event that may answer, else the driver
//   FinalizaComando the reply decoded in Config.PaginaDeCodigo and parsed into
//                   Resposta, the session check, the SEFAZ message event
//
// An exception from the driver still runs FinalizaComando (which may raise in
// its place) before it propagates; the busy flag is always cleared.
//
// A sale or cancellation is never reported as done when its reply is lost or
// unusable (the driver raised, no reply, another session's reply, a 6000/7000
// whose document is cut or does not read): the component consults that
// session (ConsultarNumeroSessao, then ConsultarUltimaSessaoFiscal) and returns
// the recovered reply; when the device does not answer, the session stays
// unresolved and the next command of its kind consults it first, so a sale is
// never issued twice.
//
// Texts are UTF-8; what goes to the device (XML, codes, CNPJ) are byte
// strings. Log lines mask activation codes and network passwords.
//
// Example:
//   TZURoSAT sat;  sat.SetModelo(TZURoSATModelo::satDinamico_cdecl);
//   sat.SetNomeDLL("C:\\SAT\\SAT.DLL");  sat.OnGetcodigoDeAtivacao = ...;
//   sat.Inicializar();  sat.InicializaCFe();  ... fill sat.CFe ...
//   sat.EnviarDadosVenda();  // Resposta.codigoDeRetorno == 6000, CFe issued
//
// Not thread-safe: one thread, one command at a time.

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "CFe.h"
#include "CFeCanc.h"
#include "Rede.h"
#include "StringList.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeVinculos.h"
#include "ZURoSATClass.h"
#include "ZURoSATConfig.h"
#include "ZURoSATErro.h"
#include "ZURoSATExtrato.h"
#include "ZURoSATResposta.h"

enum class TZURoSATModelo : std::uint8_t {
    satNenhum,
    satDinamico_cdecl,
    satDinamico_stdcall,
    mfe_Integrador_XML
};

class TZURoSAT : private IZURoSATDono, private IZURoSATConfigDono, private IDFeObservadorVinculo
{
  public:
    using TEventoChave = std::function<void(std::string& Chave)>;
    using TEventoSessao = std::function<void(int& NumeroSessao)>;
    using TEventoComDados = std::function<void(const std::string& ADados, std::string& ARetorno)>;
    using TEventoRetorno = std::function<void(std::string& ARetorno)>;
    using TEventoLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
    using TEventoSEFAZ = std::function<void(int ACod, const std::string& AMensagem)>;
    using TEventoCalcPath =
        std::function<void(std::string& APath, const std::string& ACNPJ, TDateTime AData)>;
    // A uniform integer from lo to hi inclusive.
    using TFonteAleatoria = std::function<int(int lo, int hi)>;

    TZURoSAT();
    ~TZURoSAT() override;
    TZURoSAT(const TZURoSAT&) = delete;
    TZURoSAT& operator=(const TZURoSAT&) = delete;

    // --- Owned objects ---------------------------------------------------------------
    TZURoSATConfig Config{*this};
    TZURoSATConfigArquivos ConfigArquivos{*this};
    TDFeSSL SSL;
    TRede Rede;
    TCFe CFe;
    TCFeCanc CFeCanc;
    TZURoSATResposta Resposta;
    TZURoSATStatus Status;
    TLoteCFeCollection LoteCFe;
    TLoteCFeCancCollection LoteCFeCanc;
    TZURoSATClass& SAT() { return *FSAT; }

    // --- Settings -----------------------------------------------------------------------
    TZURoSATModelo Modelo() const { return FModelo; }
    // Replaces the driver. Raises while initialised, and for the MF-e model
    // without a linked integrator.
    void SetModelo(TZURoSATModelo valor);
    std::string NomeDLL() const override { return FNomeDLL; }
    // Trimmed; a folder (ending in a separator) or blanks get "SAT.DLL".
    void SetNomeDLL(const std::string& valor);
    bool ValidarNumeroSessaoResposta = false;
    int NumeroTentativasValidarSessao = 1;
    std::string ArqLOG;

    // Weak links, cleared when the linked object is destroyed.
    TZURoSATExtratoClass* Extrato() const { return FExtrato; }
    void SetExtrato(TZURoSATExtratoClass* valor);
    IDFeMail* MAIL() const { return FMAIL; }
    void SetMAIL(IDFeMail* valor);
    IDFeIntegrador* Integrador() const { return FIntegrador; }
    void SetIntegrador(IDFeIntegrador* valor);

    // The clock of file names and folders, and the source of session numbers.
    std::function<TDateTime()> Relogio;
    void SetFonteAleatoria(TFonteAleatoria fonte) { FAleatorio = std::move(fonte); }
    // Makes the driver of a model when set and it returns one (the MF-e driver
    // and test drivers come in this way); otherwise the built-in choice.
    std::function<std::unique_ptr<TZURoSATClass>(TZURoSATModelo, IZURoSATDono&)> FabricaDriver;

    // --- State ---------------------------------------------------------------------------
    bool Inicializado() const { return FInicializado; }
    void SetInicializado(bool valor);
    std::string ModeloStr() const { return FSAT->ModeloStr(); }
    int numeroSessao() const override { return FnumeroSessao; }
    std::string codigoDeAtivacao() override;
    std::string signAC();
    const std::string& RespostaComando() const { return FRespostaComando; }
    bool AguardandoResposta() const { return FAguardandoResposta; }
    const std::string& PrefixoCFe() const { return FPrefixoCFe; }
    // Unresolved sessions of a sale and of a cancellation (0 when none).
    int SessaoVendaPendente() const { return FPendente[0].sessao; }
    int SessaoCancelamentoPendente() const { return FPendente[1].sessao; }

    // --- Events ----------------------------------------------------------------------------
    TEventoChave OnGetcodigoDeAtivacao;
    TEventoChave OnGetsignAC;
    TEventoSessao OnGetNumeroSessao;
    std::function<void(TZURoSAT&)> OnAguardandoRespostaChange;
    TEventoLog OnGravarLog;
    TEventoComDados OnEnviarDadosVenda;
    TEventoComDados OnCancelarUltimaVenda;
    TEventoComDados OnConsultarNumeroSessao;
    TEventoRetorno OnConsultaStatusOperacional;
    TEventoRetorno OnExtrairLogs;
    TEventoRetorno OnConsultarSAT;
    TEventoRetorno OnConsultarUltimaSessaoFiscal;
    TEventoSEFAZ OnMensagemSEFAZ;
    TEventoCalcPath OnCalcPath;

    // --- Life cycle ------------------------------------------------------------------------
    void Inicializar();
    void DesInicializar();

    // --- Commands (each returns the reply, also kept in RespostaComando and Resposta) --------
    std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs);
    std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF);
    std::string AtualizarSoftwareSAT();
    std::string BloquearSAT();
    std::string CancelarUltimaVenda();
    std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento);
    std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
    std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao = "");
    std::string ConsultarNumeroSessao(int cNumeroDeSessao);
    std::string ConsultarSAT();
    std::string ConsultarStatusOperacional();
    std::string ConsultarUltimaSessaoFiscal();
    std::string DesbloquearSAT();
    std::string EnviarDadosVenda();
    std::string EnviarDadosVenda(const std::string& dadosVenda);
    void ExtrairLogs(const std::string& NomeArquivo);
    void ExtrairLogs(platform::TStringList& Linhas);
    void ExtrairLogs(std::ostream& Stream);
    std::string TesteFimAFim(const std::string& dadosVenda);
    std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                       const std::string& novoCodigo);

    // --- Other operations --------------------------------------------------------------------
    void InicializaCFe(TCFe* ACFe = nullptr);
    bool ValidarDadosVenda(const std::string& dadosVenda, std::string& msgErro);
    double VerificarVersaoSAT(double VersaoLayout = 0);
    void CFe2CFeCanc();
    void DecodificaRetorno6000();
    void DecodificaRetorno7000();
    std::string CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo = "",
                               const std::string& Sufixo = "", const std::string& Extensao = ".xml");
    std::string CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo = "",
                                   const std::string& Sufixo = "", const std::string& Extensao = ".xml");
    std::string GetNomeModeloCFe() const override { return FPrefixoCFe; }
    bool LerLoteCFe(const std::string& AFileName, bool AGravarXml = false);
    void ImprimirExtrato();
    void ImprimirExtratoResumido();
    void ImprimirExtratoCancelamento();
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::string& NomeArq,
                     const platform::TStringList* sMensagem, const platform::TStringList* sCC,
                     const platform::TStringList* Anexos, std::istream* StreamCFe);
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const platform::TStringList* sMensagem = nullptr,
                     const platform::TStringList* sCC = nullptr,
                     const platform::TStringList* Anexos = nullptr);

    // --- Protocol pieces, also used by drivers ----------------------------------------------
    int GerarnumeroSessao();
    void IniciaComando();
    // AResult: the reply's bytes; returns the reply as text.
    std::string FinalizaComando(const std::string& AResult);
    // Ends a command whose answer is no SAT reply (the payment validator's):
    // the answer is kept and logged, with no session check.
    void FinalizaComandoSemSessao(const std::string& AResult);
    void DoLog(const std::string& AString);

  private:
    // IZURoSATConfigDono
    std::string CNPJEmitenteConfigurado() const override { return Config.emit_CNPJ; }
    void CalcPathDoHost(std::string& APath, const std::string& ACNPJ, TDateTime AData) override;
    TCFe& CFeAtual() override { return CFe; }
    TCFeCanc& CFeCancAtual() override { return CFeCanc; }
    void DefinirXmlSignLib(TSSLXmlSignLib valor) override;
    // IDFeObservadorVinculo
    void Notification(TDFeComponenteVinculado* AComponent) override;

    enum TTipoFiscal { tfVenda = 0, tfCancelamento = 1 };
    struct TSessaoPendente {
        int sessao = 0;
        std::string dados;
    };
    enum class TConsulta { Respondida, NaoExiste, SemResposta };

    void DefinirAguardando(bool valor);
    // With the MF-e model, a driver over the integrator now linked (the base
    // driver when none is).
    void TrocarDriverDoIntegrador();
    TDateTime Agora() const;
    std::string Comando(const std::string& descricao, const TEventoRetorno& evento,
                        const std::function<std::string()>& driver);
    std::string ComandoFiscal(TTipoFiscal tipo, const std::string& dados, const std::string& descricao);
    // Empty when the reply is a complete 6000/7000 of its kind, else what is wrong.
    std::string FalhaDocumento(TTipoFiscal tipo) const;
    // Consults the session (and the last fiscal session when bound) without raising.
    TConsulta ConsultarSessao(int sessao, TTipoFiscal tipo);
    std::string Recuperar(TTipoFiscal tipo, int sessao, const std::string& dados, const std::string& falha);
    void GravarEnvioVenda(const std::string& xml, const std::string& sufixo, const std::string& rotulo);

    std::unique_ptr<TZURoSATClass> FSAT;
    TZURoSATModelo FModelo = TZURoSATModelo::satNenhum;
    std::string FNomeDLL;
    TZURoSATExtratoClass* FExtrato = nullptr;
    IDFeMail* FMAIL = nullptr;
    IDFeIntegrador* FIntegrador = nullptr;
    TFonteAleatoria FAleatorio;

    bool FInicializado = false;
    int FnumeroSessao = 0;
    std::string FRespostaComando;
    bool FAguardandoResposta = false;
    std::string FPrefixoCFe = "CFe";

    std::string fsComandoLog;
    int fsSessaoAVerificar = 0;
    int fsErrosSessaoCount = 0;
    // Set while the component itself judges the session of a reply (sales,
    // cancellations and their consultations): FinalizaComando only logs.
    bool FSessaoPorConta = false;
    std::deque<int> FUltimasSessoes;
    TSessaoPendente FPendente[2];
    std::string FChaveCancelamento;
    // The complete CF-e (it holds nserieSAT) of the last sale reply FalhaDocumento read, under the
    // reply's Base64 field it came from: taking in the same reply moves it into CFe instead of
    // decoding and reading the text again.
    struct TCFeLido {
        std::string campo;
        std::unique_ptr<TCFe> doc;
    };
    mutable TCFeLido FCFeLido;
};
