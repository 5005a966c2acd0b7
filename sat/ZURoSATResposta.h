#pragma once
// The device's replies: every SAT command answers with one line of fields
// separated by "|". TZURoSATResposta splits that line (session, reply code, an
// optional 4-digit error code, the device's and the tax authority's messages);
// TZURoSATStatus holds what the operational-status reply (10000) reports, and
// LerStatusOperacional fills it, with the network part of TRede, from such a
// reply. MensagemRetornoSAT explains a reply code in Portuguese.
//
// Example: RetornoStr = "123|06000|0000|Emitido com sucesso|0||<Base64>|..."
//   gives numeroSessao 123, codigoDeRetorno 6000, codigoDeErro 0,
//   mensagemRetorno "Emitido com sucesso" and the CF-e in RetornoLst[6].
//
// Parsing never raises. Plain objects, not thread-safe.

#include <cstdint>
#include <string>
#include <vector>

#include "ZURoDates.h"

class TRede;

class TZURoSATResposta
{
  public:
    int numeroSessao = 0;
    int codigoDeRetorno = 0;
    int codigoDeErro = 0;
    std::string mensagemRetorno;
    int codigoSEFAZ = 0;
    std::string mensagemSEFAZ;
    // Every field of the reply in order, untrimmed; empty fields (a trailing
    // one included) are kept, since the position of each field matters.
    std::vector<std::string> RetornoLst;

    const std::string& RetornoStr() const { return FRetornoStr; }
    // Clears and parses the reply.
    void SetRetornoStr(const std::string& reply);

    void Clear();

    // The field at the position, empty beyond the end of the list.
    std::string Campo(std::size_t indice) const;

  private:
    std::string FRetornoStr;
};

enum class TZURoSATStatusLan : std::uint8_t { lanCONECTADO, lanNAO_CONECTADO };
enum class TZURoSATNivelBateria : std::uint8_t { batALTO, batMEDIO, batBAIXO };
enum class TZURoSATEstadoOperacao : std::uint8_t {
    opDESBLOQUEADO,
    opBLOQUEIO_SEFAZ,
    opBLOQUEIO_CONTRIBUINTE,
    opBLOQUEIO_AUTONOMO,
    opBLOQUEIO_DESATIVACAO
};

class TZURoSATStatus
{
  public:
    std::string NSERIE;
    std::string LAN_MAC;
    TZURoSATStatusLan STATUS_LAN = TZURoSATStatusLan::lanCONECTADO;
    TZURoSATNivelBateria NIVEL_BATERIA = TZURoSATNivelBateria::batALTO;
    std::string MT_TOTAL;
    std::string MT_USADA;
    TDateTime DH_ATUAL = 0;
    std::string VER_SB;
    std::string VER_LAYOUT;
    std::string ULTIMO_CFe;
    std::string LISTA_INICIAL;
    std::string LISTA_FINAL;
    TDateTime DH_CFe = 0;
    TDateTime DH_ULTIMA = 0;
    TDateTime CERT_EMISSAO = 0;
    TDateTime CERT_VENCIMENTO = 0;
    TZURoSATEstadoOperacao ESTADO_OPERACAO = TZURoSATEstadoOperacao::opDESBLOQUEADO;

    // Texts empty, date-times 0, enumerations at their first value.
    void Clear();

    // Value to text; a value outside the enumeration gives an empty text.
    static std::string StatusLanToStr(TZURoSATStatusLan value);
    static std::string NivelBateriaToStr(TZURoSATNivelBateria value);
    static std::string EstadoOperacaoToStr(TZURoSATEstadoOperacao value);
    // "CONECTADO" in any case gives lanCONECTADO, anything else
    // lanNAO_CONECTADO; ok is left as it was.
    static TZURoSATStatusLan StrToStatusLan(bool& ok, const std::string& text);
    // Case-insensitive; an unknown text sets ok to false and gives the first value.
    static TZURoSATNivelBateria StrToNivelBateria(bool& ok, const std::string& text);
    static TZURoSATEstadoOperacao StrToEstadoOperacao(bool& ok, const std::string& text);
};

// Fills the status and the network part of the configuration from a 10000
// reply: the network fields first, then the status is cleared and read. A
// reply of 28 fields or more carries LISTA_FINAL in field 22, a shorter one
// has its dates from field 22 on. Fields the reply lacks stay cleared; an
// ESTADO_OPERACAO number outside the enumeration gives opDESBLOQUEADO.
void LerStatusOperacional(const TZURoSATResposta& resposta, TZURoSATStatus& status, TRede& rede);

// The Portuguese explanation of a reply code; empty for a code without one.
std::string MensagemRetornoSAT(int codigo);
