#pragma once
// Parts of the SAT emulator shared between its files: the device state kept in
// its folder, the scripted faults, the device's own log, its keys and
// signatures, and the CF-e it checks, computes, builds and signs.

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

namespace satemulador
{

// Everything the device remembers between calls, held in estado.txt as
// "name=value" lines.
struct TEstado {
    bool ativado = false;
    bool bloqueado = false;
    std::string codigoAtivacao;
    // The emergency code accepted by TrocarCodigoDeAtivacao with opcao 2.
    std::string codigoEmergencia = "EMERGENCIA";
    std::string cnpjEmitente;
    int cUF = 0;
    long nserieSAT = 900004019;
    int ultimoNCFe = 0;
    // The association with the commercial application.
    std::string cnpjSoftwareHouse;
    std::string signAC;
    // The last sale, the only one that can be cancelled.
    std::string ultimaChave;    // 44 digits
    std::string ultimaDataHora; // yyyymmddhhnnss
    std::string ultimoVCFe;
    std::string ultimoDoc;
    bool ultimaCancelada = false;
    // The last sale or cancellation issued: its session and time.
    int ultimaSessaoFiscal = 0;
    std::string ultimaEmissao;
    std::string certEmissao, certVencimento; // yyyymmddhhnnss
    std::string rede;                        // the last network configuration received
    // The emitter as the tax authority registered it.
    std::string emit_xNome = "EMPRESA EMULADA DO SAT LTDA";
    std::string emit_xFant = "LOJA EMULADA";
    std::string emit_xLgr = "RUA DAS AMOSTRAS";
    std::string emit_nro = "100";
    std::string emit_xBairro = "CENTRO";
    std::string emit_xMun = "SAO PAULO";
    std::string emit_CEP = "01001000";
    // Taken from the last sale, for its cancellation.
    std::string emit_IE;
    std::string emit_IM;
    // Sessions whose replies are kept, oldest first (at most 100).
    std::deque<int> sessoes;
    // The ledger line of the last sale or cancellation issued (see
    // TSATEmulador::Emitidos): kept with the state, so a line the ledger
    // missed (the process died between the two writes) is added at the next
    // load.
    std::string ultimoEmitido;
};

TEstado CarregarEstado(const std::string& pasta);
void GravarEstado(const std::string& pasta, const TEstado& estado);

// The stored reply (UTF-8) of a session, when it is one of the last 100.
std::optional<std::string> RespostaGuardada(const std::string& pasta, const TEstado& estado, int sessao);
// Keeps the reply of a session, dropping the oldest beyond 100.
void GuardarResposta(const std::string& pasta, TEstado& estado, int sessao, const std::string& resposta);

struct TFalha {
    std::string tipo;
    std::string argumento;
};
// Takes (and removes) the first line of controle.txt for the function or "*".
std::optional<TFalha> TomarFalha(const std::string& pasta, std::string_view funcao);

// The ledger of documents issued (emitidos.txt), one line each.
std::string ArquivoEmitidos(const std::string& pasta);
// Appends the state's last issued line when the ledger does not end with it.
void ConciliarEmitidos(const std::string& pasta, const TEstado& estado);

// The device's own log: one line per call, with a time stamp.
void Registrar(const std::string& pasta, const std::string& linha);
std::string LerLog(const std::string& pasta);

// Whole files of the folder; a file that is missing or cannot be read reads as empty.
std::string LerArquivo(const std::string& caminho);
void GravarArquivo(const std::string& caminho, const std::string& conteudo);

// The current local time as yyyymmddhhnnss.
std::string AgoraCompacto();

// --- Keys and signatures -----------------------------------------------------------

// Makes an RSA-2048 key and a self-signed certificate valid for ten years in
// the folder (chave.pem, certificado.pem); returns their issue and expiry as
// yyyymmddhhnnss.
void CriarChaveECertificado(const std::string& pasta, long nserieSAT, const std::string& cnpj,
                            std::string& emissao, std::string& vencimento);
// The Base64 RSA-SHA256 signature of the text with the device's key.
std::string AssinarTexto(const std::string& pasta, std::string_view texto);
// Signs the document: an enveloped signature, last under the root, over its
// element "infCFe" (which carries the Id), referenced "#" + id, RSA-SHA256,
// with the certificate; returns the signed document as UTF-8 XML.
std::string AssinarXml(const std::string& pasta, xmlDocPtr doc, const std::string& id);

// --- CF-e -----------------------------------------------------------------------------

// What the device does with a sale: the 4-digit code of the first fault (0
// when there is none), or the issued document.
struct TVenda {
    int erro = 0;      // 4-digit validation code, 0 when valid
    int retorno = 0;   // a refusal other than validation (6003, 6004), 0 when none
    std::string xml;   // the signed CF-e, UTF-8 with its declaration
    std::string chave; // 44 digits
    std::string dataHora;
    std::string vCFe; // "12.34"
    std::string doc;  // CPF or CNPJ of the buyer, empty when anonymous
    std::string assinaturaQRCODE;
    std::string ie, im; // the emitter's registrations in the sale
};

// Checks and issues a sale with number nCFe (a test issue uses 0).
TVenda EmitirVenda(const std::string& pasta, const TEstado& estado, std::string_view dados, int nCFe);
// Checks and issues the cancellation of the last sale with number nCFe.
TVenda EmitirCancelamento(const std::string& pasta, const TEstado& estado, std::string_view dados, int nCFe);

} // namespace satemulador
