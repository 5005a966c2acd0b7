/*
 * Turns one "|"-separated reply of the device into fields, and the fields into typed values.
 * SetRetornoStr does the splitting and picks out the heading; LerStatusOperacional then reads the
 * rest by position through Campo, so it needs a TZURoSATResposta that has already been filled. The
 * text tables near the top serve both directions, from enumeration to text and from text to
 * enumeration. MensagemRetornoSAT stands apart: it needs just a code and shares no state with the
 * classes.
 */
#include "ZURoSATResposta.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "Rede.h"
#include "ZURoText.h"
#include "fisCodeTable.h"

namespace
{

// A decimal integer with optional blanks around it and an optional sign; 0
// when the text is not one or does not fit.
int InteiroOuZero(std::string_view texto)
{
    // The blanks go first, so that the comparison of ptr with the end below sees nothing but the
    // number.
    const std::string t = TrimText(texto);
    if (t.empty())
        return 0;
    // from_chars takes a leading minus but not a plus, so the plus is stepped over by hand: "+15"
    // is read from its second character and gives 15.
    std::size_t inicio = t[0] == '+' ? 1 : 0;
    int valor = 0;
    const char* fim = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(t.data() + inicio, fim, valor);
    // Stopping before the end counts as a failure, so "12a" gives 0 and not 12. A number too large
    // for int arrives here as an error code and gives 0 as well.
    if (ec != std::errc() || ptr != fim || (inicio == 1 && t.size() == 1))
        return 0;
    return valor;
}

// The texts stand in the order in which the enumeration declares its values, because TextoDoValor
// uses the value itself as the index. A value inserted in the enumeration needs its text at the
// same position here.
constexpr std::array<std::string_view, 2> kStatusLan = {"CONECTADO", "NAO_CONECTADO"};
constexpr std::array<TZURoSATStatusLan, 2> kStatusLanValores = {TZURoSATStatusLan::lanCONECTADO,
                                                                TZURoSATStatusLan::lanNAO_CONECTADO};
constexpr std::array<std::string_view, 3> kNivelBateria = {"ALTO", "MEDIO", "BAIXO"};
// Runs parallel to kNivelBateria: position i of one belongs to position i of the other, and
// LookupEnumByCode receives the two together. Change them as a pair.
constexpr std::array<TZURoSATNivelBateria, 3> kNivelBateriaValores = {
    TZURoSATNivelBateria::batALTO, TZURoSATNivelBateria::batMEDIO, TZURoSATNivelBateria::batBAIXO};
constexpr std::array<std::string_view, 5> kEstadoOperacao = {
    "DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE", "BLOQUEIO_AUTONOMO", "BLOQUEIO_DESATIVACAO"};
// Parallel to kEstadoOperacao in the same way. The order matters once more in
// LerStatusOperacional, where a numeric state is cast straight to the enumeration.
constexpr std::array<TZURoSATEstadoOperacao, 5> kEstadoOperacaoValores = {
    TZURoSATEstadoOperacao::opDESBLOQUEADO, TZURoSATEstadoOperacao::opBLOQUEIO_SEFAZ,
    TZURoSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE, TZURoSATEstadoOperacao::opBLOQUEIO_AUTONOMO,
    TZURoSATEstadoOperacao::opBLOQUEIO_DESATIVACAO};

// Uses the value as an index into its text table, with the size checked first. batBAIXO is 2 and
// gives "BAIXO"; a stray 3 cast to the same type gives an empty text instead of a read past the
// array.
template <typename E, std::size_t N>
std::string TextoDoValor(E value, const std::array<std::string_view, N>& textos)
{
    const auto i = static_cast<std::size_t>(value);
    return i < N ? std::string(textos[i]) : std::string();
}

} // namespace

// --- TZURoSATResposta ----------------------------------------------------------

void TZURoSATResposta::Clear()
{
    // SetRetornoStr starts from here, so a field added to the class has to be reset here too, or a
    // short reply would keep the value of the one before.
    numeroSessao = 0;
    codigoDeRetorno = 0;
    codigoDeErro = 0;
    mensagemRetorno.clear();
    codigoSEFAZ = 0;
    mensagemSEFAZ.clear();
    RetornoLst.clear();
    FRetornoStr.clear();
}

// Returns a copy, and an empty text past the end, which lets LerStatusOperacional ask for fixed
// positions without testing the length of the reply each time.
std::string TZURoSATResposta::Campo(std::size_t indice) const
{
    return indice < RetornoLst.size() ? RetornoLst[indice] : std::string();
}

// Works in three steps: split the text, read session and code, then find the messages, whose
// position depends on whether an error code precedes them.
void TZURoSATResposta::SetRetornoStr(const std::string& reply)
{
    Clear();
    FRetornoStr = reply;
    // Every field counts, empty ones too: no quoting, no dropped trailer.
    if (!reply.empty()) {
        // Splits "a||b|" into "a", "", "b" and "". After a final bar inicio equals the length of
        // the text, where substr is still valid and returns the empty last field. An empty reply
        // skips the loop and leaves the list empty.
        std::size_t inicio = 0;
        for (;;) {
            const std::size_t barra = reply.find('|', inicio);
            if (barra == std::string::npos) {
                RetornoLst.push_back(reply.substr(inicio));
                break;
            }
            RetornoLst.push_back(reply.substr(inicio, barra - inicio));
            inicio = barra + 1;
        }
    }
    const std::size_t n = RetornoLst.size();
    // Session and code are read together or not at all: a text without any bar has one field, and
    // both stay 0.
    if (n >= 2) {
        numeroSessao = InteiroOuZero(RetornoLst[0]);
        codigoDeRetorno = InteiroOuZero(RetornoLst[1]);
    }
    // p is the position of the device's message: 2 when the reply has no error field, 3 when it
    // has one.
    std::size_t p = 2;
    if (n >= 3) {
        const std::string campo2 = TrimText(RetornoLst[2]);
        // Exactly four digits mark an error code. In "12|06010|1234|..." field 2 is taken as error
        // 1234 and the message moves to field 3; in "12|08000|SAT em operação.||" field 2 is
        // already the message, so p stays 2.
        if (campo2.size() == 4 && IsAllDigits(campo2)) {
            codigoDeErro = InteiroOuZero(campo2);
            p = 3;
        }
    }
    // The three message fields have to be present: at least 5 fields without an error code, 6 with
    // one. Otherwise the whole reply becomes the message, so "12|08000|texto" shows up unsplit in
    // mensagemRetorno, while session 12 and code 8000 are still set.
    if (n > p + 2) {
        mensagemRetorno = TrimText(RetornoLst[p]);
        codigoSEFAZ = InteiroOuZero(RetornoLst[p + 1]);
        mensagemSEFAZ = TrimText(RetornoLst[p + 2]);
    } else {
        mensagemRetorno = reply;
    }
}

// --- TZURoSATStatus ---------------------------------------------------------------

void TZURoSATStatus::Clear()
{
    *this = TZURoSATStatus();
}

std::string TZURoSATStatus::StatusLanToStr(TZURoSATStatusLan value)
{
    return TextoDoValor(value, kStatusLan);
}

std::string TZURoSATStatus::NivelBateriaToStr(TZURoSATNivelBateria value)
{
    return TextoDoValor(value, kNivelBateria);
}

std::string TZURoSATStatus::EstadoOperacaoToStr(TZURoSATEstadoOperacao value)
{
    return TextoDoValor(value, kEstadoOperacao);
}

TZURoSATStatusLan TZURoSATStatus::StrToStatusLan(bool& /*ok*/, const std::string& text)
{
    return fis_detail::SameCodeIgnoringCase(text, "CONECTADO") ? TZURoSATStatusLan::lanCONECTADO
                                                               : TZURoSATStatusLan::lanNAO_CONECTADO;
}

TZURoSATNivelBateria TZURoSATStatus::StrToNivelBateria(bool& ok, const std::string& text)
{
    return LookupEnumByCode<TZURoSATNivelBateria>(ok, text, kNivelBateria, kNivelBateriaValores);
}

TZURoSATEstadoOperacao TZURoSATStatus::StrToEstadoOperacao(bool& ok, const std::string& text)
{
    return LookupEnumByCode<TZURoSATEstadoOperacao>(ok, text, kEstadoOperacao, kEstadoOperacaoValores);
}

// Positions 0 to 4 are the session, the code and the three message fields. This reply has no error
// field, so its own data begin at position 5.
void LerStatusOperacional(const TZURoSATResposta& resposta, TZURoSATStatus& status, TRede& rede)
{
    const auto campo = [&](std::size_t i) { return resposta.Campo(i); };
    // The converters need a flag to write to. Nothing reads it afterwards, so an unknown text
    // shows only as the value the converter falls back to.
    bool ok = true;
    // Only these six members of rede are written; the others keep what they had. A field the reply
    // lacks overwrites its text member with an empty text.
    rede.tipoLan = CodeToTTipoLan(ok, campo(6));
    rede.lanIP = campo(7);
    rede.lanMask = campo(9);
    rede.lanGW = campo(10);
    rede.lanDNS1 = campo(11);
    rede.lanDNS2 = campo(12);

    status.Clear();
    const std::size_t n = resposta.RetornoLst.size();
    status.NSERIE = campo(5);
    status.LAN_MAC = campo(8);
    // The length is tested here because StrToStatusLan turns an empty text into lanNAO_CONECTADO.
    // Without the test a short reply would report a disconnected network instead of the cleared
    // value.
    if (n > 13)
        status.STATUS_LAN = TZURoSATStatus::StrToStatusLan(ok, campo(13));
    if (n > 14)
        status.NIVEL_BATERIA = TZURoSATStatus::StrToNivelBateria(ok, campo(14));
    status.MT_TOTAL = campo(15);
    status.MT_USADA = campo(16);
    status.DH_ATUAL = ParseCompactTimestamp(campo(17));
    status.VER_SB = campo(18);
    status.VER_LAYOUT = campo(19);
    status.ULTIMO_CFe = campo(20);
    status.LISTA_INICIAL = campo(21);
    // k is the position of the first of four dates, with the operation state right after them.
    // With 28 fields the dates are 23 to 26 and the state is 27; with 27 fields, where LISTA_FINAL
    // is absent, they are 22 to 25 and 26.
    std::size_t k = 22;
    if (n >= 28) {
        status.LISTA_FINAL = campo(22);
        k = 23;
    }
    status.DH_CFe = ParseCompactTimestamp(campo(k));
    status.DH_ULTIMA = ParseCompactTimestamp(campo(k + 1));
    status.CERT_EMISSAO = ParseCompactTimestamp(campo(k + 2));
    status.CERT_VENCIMENTO = ParseCompactTimestamp(campo(k + 3));
    if (n > k + 4) {
        const std::string estado = campo(k + 4);
        // The state may come as a number or as a name. "2" gives opBLOQUEIO_CONTRIBUINTE, and so
        // does "BLOQUEIO_CONTRIBUINTE". The range is checked before the cast, so "7" gives
        // opDESBLOQUEADO, as does a number too long for int, which InteiroOuZero reads as 0.
        if (IsAllDigits(estado)) {
            const int ordinal = InteiroOuZero(estado);
            status.ESTADO_OPERACAO = ordinal >= 0 && ordinal < static_cast<int>(kEstadoOperacao.size())
                                         ? static_cast<TZURoSATEstadoOperacao>(ordinal)
                                         : TZURoSATEstadoOperacao::opDESBLOQUEADO;
        } else {
            status.ESTADO_OPERACAO = TZURoSATStatus::StrToEstadoOperacao(ok, estado);
        }
    }
}

// --- Reply-code texts -------------------------------------------------------------

namespace
{

// One row of the table below. The view points at a string literal, which lasts as long as the
// program, so a row owns nothing.
struct TTextoCodigo {
    int codigo;
    std::string_view texto;
};

constexpr std::string_view kCodigoInvalidoMinusculo =
    "código ativação inválido Verificar o código e tentar mais uma vez.";
constexpr std::string_view kErroDesconhecido = "Erro desconhecido Informar o administrador.";
constexpr std::string_view kCodigoInvalido = "Código de ativação inválido.";

// Searched from the top by equality, so the ascending order is for the reader and the first row
// with a code wins. The codes ending in 098 from family 5 on have no rows; MensagemRetornoSAT
// answers them by rule.
constexpr TTextoCodigo kTextos[] = {
    {4000, "Ativado corretamente SAT Ativado com Sucesso."},
    {4001, "Erro na criação do certificado processo de ativação foi interrompido."},
    {4002, "SEFAZ não reconhece este SAT (CNPJ inválido) Verificar junto a SEFAZ o CNPJ cadastrado."},
    {4003, "SAT já ativado SAT disponível para uso."},
    {4004, "SAT com uso cessado SAT bloqueado por cessação de uso."},
    {4005, "Erro de comunicação com a SEFAZ Tentar novamente."},
    {4006,
     "CSR ICP-BRASIL criado com sucesso Processo de criação do CSR para certificação ICP-BRASIL com sucesso"},
    {4007,
     "Erro na criação do CSR ICP-BRASIL Processo de criação do CSR para certificação ICP-BRASIL com erro"},
    {4098, "SAT em processamento. Tente novamente."},
    {4099, "Erro desconhecido na ativação Informar ao administrador."},
    {5000, "Certificado transmitido com Sucesso "},
    {5001, kCodigoInvalido},
    {5002, "Erro de comunicação com a SEFAZ. Tentar novamente."},
    {5003, "Certificado Inválido "},
    {5099, kErroDesconhecido},
    {6000, "Emitido com sucesso + conteúdo notas. Retorno CF-e-SAT ao AC para contingência."},
    {6001, kCodigoInvalido},
    {6002, "SAT ainda não ativado. Efetuar ativação."},
    {6003, "SAT não vinculado ao AC Efetuar vinculação"},
    {6004, "Vinculação do AC não confere Efetuar vinculação"},
    {6005, "Tamanho do CF-e-SAT superior a 1.500KB"},
    {6006, "SAT bloqueado pelo contribuinte"},
    {6007, "SAT bloqueado pela SEFAZ"},
    {6008, "SAT bloqueado por falta de comunicação"},
    {6009, "SAT bloqueado, código de ativação incorreto"},
    {6010, "Erro de validação do conteúdo."},
    {6099, "Erro desconhecido na emissão. Informar o administrador."},
    {7000, "Cupom cancelado com sucesso + conteúdo CF-eSAT cancelado."},
    {7001, "Código ativação inválido Verificar o código e tentar mais uma vez."},
    {7002, "Cupom inválido Informar o administrador."},
    {7003, "SAT bloqueado pelo contribuinte"},
    {7004, "SAT bloqueado pela SEFAZ"},
    {7005, "SAT bloqueado por falta de comunicação"},
    {7006, "SAT bloqueado, código de ativação incorreto"},
    {7007, "Erro de validação do conteúdo"},
    {7099, "Erro desconhecido no cancelamento."},
    {8000, "SAT em operação. Verifica se o SAT está ativo."},
    {8099, "Erro desconhecido. Informar o administrador."},
    {9000, "Emitido com sucesso Gera e envia um cupom de teste para SEFAZ, para verificar a comunicação."},
    {9001, kCodigoInvalidoMinusculo},
    {9002, "SAT ainda não ativado. Efetuar ativação "},
    {9099, "Erro desconhecido Informar o "},
    {10000, "Resposta com Sucesso. Informações de status do SAT."},
    {10001, "Código de ativação inválido"},
    {10099, kErroDesconhecido},
    {11000, "Emitido com sucesso Retorna o conteúdo do CF-ao AC."},
    {11001, kCodigoInvalidoMinusculo},
    {11002, "SAT ainda não ativado. Efetuar ativação."},
    {11003, "Sessão não existe. AC deve executar a sessão novamente."},
    {11099, "Erro desconhecido. Informar o administrador."},
    {12000, "Rede Configurada com Sucesso"},
    {12001, kCodigoInvalidoMinusculo},
    {12002, "Dados fora do padrão a ser informado Corrigir dados"},
    {12099, kErroDesconhecido},
    {13000, "Assinatura do AC"},
    {13001, kCodigoInvalidoMinusculo},
    {13002, "Erro de comunicação com a SEFAZ"},
    {13003, "Assinatura fora do padrão informado Corrigir dados"},
    {13004,
     "CNPJ da Software House + CNPJ do emitente assinado no campo “signAC” difere do informado no campo "
     "“CNPJvalue” Corrigir dados"},
    {13099, kErroDesconhecido},
    {14000, "Software Atualizado com Sucesso "},
    {14001, kCodigoInvalido},
    {14002, "Atualização em Andamento"},
    {14003, "Erro na atualização Não foi possível Atualizar o SAT."},
    {14004, "Arquivo de atualização inválido"},
    {14099, kErroDesconhecido},
    {15000, "Transferência completa Arquivos de Logs extraídos"},
    {15001, kCodigoInvalido},
    {15002, "Transferência em andamento"},
    {15099, kErroDesconhecido},
    {16000, "Equipamento SAT bloqueado com sucesso."},
    {16001, kCodigoInvalido},
    {16002, "Equipamento SAT já está bloqueado."},
    {16003, "Erro de comunicação com a SEFAZ"},
    {16004, "Não existe parametrização de bloqueio disponível."},
    {16099, kErroDesconhecido},
    {17000, "Equipamento SAT desbloqueado com sucesso."},
    {17001, kCodigoInvalido},
    {17002, "SAT bloqueado pelo contribuinte. Verifique configurações na SEFAZ"},
    {17003, "SAT bloqueado pela SEFAZ"},
    {17004, "Erro de comunicação com a SEFAZ"},
    {17099, kErroDesconhecido},
    {18000, "Código de ativação alterado com sucesso."},
    {18001, kCodigoInvalido},
    {18002, "Código de ativação de emergência Incorreto."},
    {18099, kErroDesconhecido},
};

} // namespace

// Tries the "in processing" rule first and the table second. 6098 leaves 98 when divided by 1000
// and lies between 5098 and 18098, so the rule answers it; 4098 is below that range and is found
// in the table.
std::string MensagemRetornoSAT(int codigo)
{
    // Every family from 5 to 18 shares the x098 "in processing" text; 4098 has its own above.
    if (codigo != 4098 && codigo % 1000 == 98 && codigo >= 5098 && codigo <= 18098)
        return "SAT em processamento.";
    for (const auto& linha : kTextos)
        if (linha.codigo == codigo)
            return std::string(linha.texto);
    // A code such as 8001 has neither a rule nor a row, and the caller gets an empty text.
    return {};
}
