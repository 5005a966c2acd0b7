/*
 * Plays the part of a SAT device whose memory is a folder on disk. Each command masks its secrets
 * for the log and gives atender a lambda with the device's rules; the lambda checks the call,
 * changes TEstado and builds a reply with resposta. atender does what the commands share: it loads
 * the state, answers repeated sessions from the stored replies, applies scripted faults, and saves
 * the reply and the state before anything is returned. AtivarSAT has to succeed before the
 * commands that take a code accept one, and a new operation needs a new session number.
 */
#include "SATEmulador.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "Base64.h"
#include "CodePage.h"
#include "PathMap.h"
#include "SATEmuladorInterno.h"

using namespace satemulador;

namespace
{

// The device's texts for the codes it answers.
std::string mensagem(int codigo)
{
    // Built once, on the first call. A code missing from here is not an error: the rules after the
    // lookup give it a text.
    static const std::map<int, std::string> textos = {
        {4000, "Ativado corretamente SAT Ativado com Sucesso."},
        {4001, "Erro na criação do certificado processo de ativação foi interrompido."},
        {4002, "SEFAZ não reconhece este SAT (CNPJ inválido) Verificar junto a SEFAZ o CNPJ cadastrado."},
        {4003, "SAT já ativado SAT disponível para uso."},
        {5000, "Certificado transmitido com Sucesso "},
        {5001, "Código de ativação inválido."},
        {5003, "Certificado Inválido "},
        {6000, "Emitido com sucesso + conteúdo notas."},
        {6001, "Código de ativação inválido."},
        {6002, "SAT ainda não ativado. Efetuar ativação."},
        {6003, "SAT não vinculado ao AC Efetuar vinculação"},
        {6004, "Vinculação do AC não confere Efetuar vinculação"},
        {6005, "Tamanho do CF-e-SAT superior a 1.500KB"},
        {6006, "SAT bloqueado pelo contribuinte"},
        {6007, "SAT bloqueado pela SEFAZ"},
        {6008, "SAT bloqueado por falta de comunicação"},
        {6009, "SAT bloqueado, código de ativação incorreto"},
        {6010, "Erro de validação do conteúdo."},
        {6098, "SAT em processamento."},
        {6099, "Erro desconhecido na emissão. Informar o administrador."},
        {7000, "Cupom cancelado com sucesso + conteúdo CF-eSAT cancelado."},
        {7001, "Código ativação inválido Verificar o código e tentar mais uma vez."},
        {7002, "Cupom inválido Informar o administrador."},
        {7003, "SAT bloqueado pelo contribuinte"},
        {7007, "Erro de validação do conteúdo"},
        {7099, "Erro desconhecido no cancelamento."},
        {8000, "SAT em operação."},
        {9000, "Emitido com sucesso"},
        {9001, "código ativação inválido Verificar o código e tentar mais uma vez."},
        {9002, "SAT ainda não ativado. Efetuar ativação "},
        {10000, "Resposta com Sucesso. Informações de status do SAT."},
        {10001, "Código de ativação inválido"},
        {11000, "Emitido com sucesso Retorna o conteúdo do CF-ao AC."},
        {11001, "código ativação inválido Verificar o código e tentar mais uma vez."},
        {11002, "SAT ainda não ativado. Efetuar ativação."},
        {11003, "Sessão não existe. AC deve executar a sessão novamente."},
        {12000, "Rede Configurada com Sucesso"},
        {12001, "código ativação inválido Verificar o código e tentar mais uma vez."},
        {12002, "Dados fora do padrão a ser informado Corrigir dados"},
        {13000, "Assinatura do AC"},
        {13001, "código ativação inválido Verificar o código e tentar mais uma vez."},
        {13003, "Assinatura fora do padrão informado Corrigir dados"},
        {13004, "CNPJ da Software House + CNPJ do emitente assinado no campo “signAC” difere do informado no "
                "campo “CNPJvalue” Corrigir dados"},
        {14000, "Software Atualizado com Sucesso "},
        {15000, "Transferência completa Arquivos de Logs extraídos"},
        {16000, "Equipamento SAT bloqueado com sucesso."},
        {16002, "Equipamento SAT já está bloqueado."},
        {17000, "Equipamento SAT desbloqueado com sucesso."},
        {18000, "Código de ativação alterado com sucesso."},
        {18002, "Código de ativação de emergência Incorreto."},
    };
    // An exact text wins over the family rules, which is why 9001 keeps its own wording. 14001 has
    // no entry and gets the general text for x001, 5098 the one for x098, and 18099 the last one.
    if (auto it = textos.find(codigo); it != textos.end())
        return it->second;
    if (codigo % 1000 == 98)
        return "SAT em processamento.";
    if (codigo % 1000 == 1)
        return "Código de ativação inválido.";
    return "Erro desconhecido Informar o administrador.";
}

// Pads the code to the five digits of the reply: 6000 becomes "06000" and 10000 stays as it is.
// The subtraction is made only for shorter texts, since size() is unsigned and would wrap round.
std::string cinco(int codigo)
{
    std::string s = std::to_string(codigo);
    return std::string(s.size() < 5 ? 5 - s.size() : 0, '0') + s;
}

// Four digits are what TZURoSATResposta recognises as an error field, so 0 has to go out as
// "0000".
std::string quatro(int codigo)
{
    std::string s = std::to_string(codigo);
    return std::string(s.size() < 4 ? 4 - s.size() : 0, '0') + s;
}

// The reverse of separar. Nothing is escaped: a "|" inside a field would come back as two fields
// and shift the ones after it.
std::string juntar(const std::vector<std::string>& campos)
{
    std::string s;
    for (size_t i = 0; i < campos.size(); ++i)
        s += (i ? "|" : "") + campos[i];
    return s;
}

// Begins with one empty field, so the result is never empty and n bars give n + 1 fields. atender
// relies on this when it writes to position 0 without a test.
std::vector<std::string> separar(const std::string& s)
{
    std::vector<std::string> campos(1);
    for (char c : s)
        if (c == '|')
            campos.emplace_back();
        else
            campos.back() += c;
    return campos;
}

// Skips empty lines and keeps a last line that has no line break, so text cut off at its end still
// yields that line.
std::vector<std::string> separarLinhas(const std::string& texto)
{
    std::vector<std::string> linhas;
    std::string linha;
    for (char c : texto) {
        if (c != '\n') {
            linha += c;
        } else if (!linha.empty()) {
            linhas.push_back(linha);
            linha.clear();
        }
    }
    if (!linha.empty())
        linhas.push_back(linha);
    return linhas;
}

// Sale and cancellation replies carry the 4-digit error field; the others go
// "session|code|message|SEFAZ code|SEFAZ message".
bool comCampoDeErro(int codigo)
{
    // Integer division gives the family: 6010 / 1000 is 6. Refusals of a sale, such as 6001,
    // therefore carry the error field too.
    return codigo / 1000 == 6 || codigo / 1000 == 7;
}

// Builds the whole reply, with the two SEFAZ fields empty. resposta(12, 8000) gives "12|08000|SAT
// em operação.||". The extras start at field 6 in families 6 and 7 and at field 5 in the others,
// which matters wherever a field is read back by position.
std::string resposta(int sessao, int codigo, int erro = 0, const std::vector<std::string>& extras = {})
{
    std::vector<std::string> campos{std::to_string(sessao), cinco(codigo)};
    if (comCampoDeErro(codigo))
        campos.push_back(quatro(erro));
    campos.insert(campos.end(), {mensagem(codigo), "", ""});
    campos.insert(campos.end(), extras.begin(), extras.end());
    return juntar(campos);
}

// The code and every secret of a call are masked in the device's log.
std::string mascara(std::string_view s)
{
    // The fixed stars hide the length as well as the text, while an empty argument stays visible
    // as "".
    return s.empty() ? "\"\"" : "****";
}

std::string texto(std::string_view s)
{
    return std::string(s);
}

// An empty text is refused explicitly, because find_first_not_of finds nothing wrong in it.
bool soDigitos(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

// Keeps the folder and reads nothing yet: each command loads the state afresh through atender, so
// calls share data through the folder.
TSATEmulador::TSATEmulador(std::string pasta) : FPasta(std::move(pasta)) {}

// The environment variable wins when it is set and not empty; otherwise the folder lies under the
// application's root.
std::string TSATEmulador::PastaPadrao()
{
    if (const char* pasta = std::getenv("SAT_EMULADOR_PASTA"); pasta && *pasta)
        return pasta;
    return platform::PdvRoot() + "/SATEmulador";
}

std::vector<std::string> TSATEmulador::Emitidos(const std::string& pasta)
{
    std::vector<std::string> linhas = separarLinhas(LerArquivo(ArquivoEmitidos(pasta)));
    const TEstado estado = CarregarEstado(pasta);
    // The state is written before the ledger, so a run that stopped between the two leaves the
    // last document in ultimoEmitido alone. It is added to the result here; the ledger itself is
    // not changed by this method.
    if (!estado.ultimoEmitido.empty() && (linhas.empty() || linhas.back() != estado.ultimoEmitido))
        linhas.push_back(estado.ultimoEmitido);
    return linhas;
}

namespace
{

using TExecutar = std::function<std::string(TEstado&, const TFalha*)>;

// Runs one call: the log line, a scripted fault, a session already answered,
// the command itself, the reply kept, then what the fault does to the answer.
TRespostaEmulador atender(const std::string& pasta, const char* funcao, int sessao,
                          const std::string& descricao, int familia, bool guardar, const TExecutar& executar)
{
    TEstado estado = CarregarEstado(pasta);
    // Done before the command runs, because a sale in this call replaces ultimoEmitido, and a line
    // still waiting from an earlier run would be lost.
    ConciliarEmitidos(pasta, estado);
    Registrar(pasta, descricao);
    // Fetched before the session is looked up, so delays and damaged answers also apply to a
    // repeated session. The "codigo" fault does not, as it is tested only after the lookup.
    const std::optional<TFalha> falha = TomarFalha(pasta, funcao);
    // Sleeps only when the fault has the given type, for as many milliseconds as its argument
    // says; an argument that is not a number counts as 0. A call has one fault at most, so of the
    // two waits in this function no more than one takes effect.
    const auto esperar = [&falha](const char* tipo) {
        if (falha && falha->tipo == tipo)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(falha->argumento.c_str())));
    };
    esperar("atraso");

    std::string texto;
    bool executado = false;
    // Looked up by session number alone, whatever the command: a sale sent with the number of an
    // earlier status query gets the status reply back.
    if (std::optional<std::string> guardada = RespostaGuardada(pasta, estado, sessao)) {
        // A session number used again gets its first reply; nothing runs.
        texto = *guardada;
        // The reply is in store already. executado also stays false, so a repeated sale does not
        // count as a new one.
        guardar = false;
    } else if (falha && falha->tipo == "codigo") {
        // The command does not run and the state keeps its values, yet the made-up reply is stored
        // like a real one where guardar allows it. Asking again with the same session then returns
        // the same code.
        texto = resposta(sessao, std::atoi(falha->argumento.c_str()));
    } else {
        // A std::exception becomes the family's x099, for example 6099 for a sale. The state is
        // still saved afterwards, so a command should finish the steps that can fail before it
        // changes the state, as EnviarDadosVenda does by calling EmitirVenda first.
        try {
            texto = executar(estado, falha ? &*falha : nullptr);
            executado = true;
        } catch (const std::exception&) {
            texto = resposta(sessao, familia * 1000 + 99);
        }
    }
    const std::vector<std::string> campos = separar(texto);
    // The code is read back from the text because the lambda returns nothing else. A consultation
    // returns a stored reply and so shows the code of the original call, which is why the test
    // below also looks at the family.
    const int codigo = campos.size() > 1 ? std::atoi(campos[1].c_str()) : 0;
    // A sale or cancellation issued now (not a consultation repeating its
    // reply): its ledger line goes with the state.
    const bool emitido = executado &&
                         ((familia == 6 && codigo == 6000) || (familia == 7 && codigo == 7000)) &&
                         campos.size() > 9;
    // The line holds session, number, key without its "CFe" prefix, and value. Session 12 with
    // number 35, key field "CFe351" and value "10.00" gives "12|35|351|10.00". Fields 8 and 9 are
    // the third and fourth extras of a sale or cancellation, and ultimoNCFe has already been moved
    // on by the command.
    if (emitido)
        estado.ultimoEmitido = std::to_string(sessao) + "|" + std::to_string(estado.ultimoNCFe) + "|" +
                               (campos[8].rfind("CFe", 0) == 0 ? campos[8].substr(3) : campos[8]) + "|" +
                               campos[9];
    // What is stored is the full reply, before a fault damages the answer. A caller whose answer
    // was lost can therefore still fetch the document with ConsultarNumeroSessao.
    if (guardar)
        GuardarResposta(pasta, estado, sessao, texto);
    // The state is the device's memory: once it is written the document is
    // issued, and the ledger follows it.
    GravarEstado(pasta, estado);
    if (emitido)
        ConciliarEmitidos(pasta, estado);
    // Records the code the device really gave, not the altered answer that may leave below.
    Registrar(pasta, std::string("  Resposta: ") + (campos.size() > 1 ? campos[1] : ""));
    // Issued and stored, the answer is held back: a checkout that dies now
    // never learns of the document.
    esperar("atraso-depois");

    TRespostaEmulador r;
    // The faults below work on a copy or on campos; by now the reply and the state are already on
    // disk.
    std::string saida = texto;
    if (falha && falha->tipo == "outra-sessao") {
        std::vector<std::string> c = separar(saida);
        // Without an argument the answer carries the next session number, so a call with session
        // 12 is answered as 13.
        c[0] = falha->argumento.empty() ? std::to_string(sessao + 1) : falha->argumento;
        saida = juntar(c);
    } else if (falha && falha->tipo == "perder") {
        // Chooses how the answer is lost: no answer at all, an empty one, a damaged document, or a
        // cut. "base64" needs a field 6 longer than 8 characters; when that is missing it falls
        // through to the cut, as does any other argument.
        if (falha->argumento == "nulo") {
            r.nula = true;
            saida.clear();
        } else if (falha->argumento == "vazio") {
            saida.clear();
        } else if (falha->argumento == "base64" && campos.size() > 6 && campos[6].size() > 8) {
            std::vector<std::string> c = campos;
            // None of the three characters belongs to the Base64 alphabet, so the field looks
            // complete in length but is not valid Base64.
            c[6].insert(c[6].size() / 2, "#@!");
            saida = juntar(c);
        } else if (campos.size() > 6) {
            // Cut before the document: fewer than 7 fields arrive.
            saida = juntar(std::vector<std::string>(campos.begin(), campos.begin() + 6));
        } else {
            // Replies of six fields or fewer cannot be cut before field 6 and lose their second
            // half instead. The answer of ExtrairLogs, with its content in field 5, is such a
            // case.
            saida = saida.substr(0, saida.size() / 2);
        }
    }
    // The texts are handled as UTF-8 throughout and converted to Windows-1252 only on the way out.
    // The "utf8" fault skips that last step, so accented letters arrive in the other encoding.
    const bool utf8 = falha && falha->tipo == "utf8";
    r.bytes = utf8 ? saida : platform::Utf8ToCp1252(saida);
    return r;
}

// Gives the log line of a call, such as "BloquearSAT(sessao=12, codigoDeAtivacao=****)". The
// arguments are written as they come, so the caller has to mask secrets first.
std::string descricao(const char* funcao, int sessao, const std::string& argumentos = {})
{
    return std::string(funcao) + "(sessao=" + std::to_string(sessao) + (argumentos.empty() ? "" : ", ") +
           argumentos + ")";
}

// Refusals shared by the commands that take the activation code: the family's
// x001 for a wrong code (or any code before activation).
bool codigoErrado(const TEstado& e, std::string_view codigo)
{
    // The activation test comes first because codigoAtivacao has no meaning until AtivarSAT has
    // set it.
    return !e.ativado || codigo != e.codigoAtivacao;
}

// The next CF-e number, back to 1 after 999999.
int proximoNumero(const TEstado& e)
{
    // Sales and cancellations draw from this one sequence. The number is only worked out here; the
    // command stores it in ultimoNCFe after the document has been issued, so a refused sale does
    // not use one up.
    return e.ultimoNCFe >= 999999 ? 1 : e.ultimoNCFe + 1;
}

} // namespace

// Activation happens once. On an active device the right code gets 4003 and another one 4001, and
// neither changes the state.
TRespostaEmulador TSATEmulador::AtivarSAT(int sessao, int subComando, std::string_view codigo,
                                          std::string_view CNPJ, int cUF)
{
    const std::string args = "subComando=" + std::to_string(subComando) +
                             ", codigoDeAtivacao=" + mascara(codigo) + ", CNPJ=" + texto(CNPJ) +
                             ", cUF=" + std::to_string(cUF);
    return atender(FPasta, "AtivarSAT", sessao, descricao("AtivarSAT", sessao, args), 4, true,
                   [&](TEstado& e, const TFalha*) {
                       if (e.ativado)
                           return resposta(sessao, codigo == e.codigoAtivacao ? 4003 : 4001);
                       if (codigo.empty())
                           return resposta(sessao, 4001);
                       // The CNPJ has to be 14 digits without punctuation, and cUF has to lie
                       // between 11 and 53.
                       if (!soDigitos(CNPJ) || CNPJ.size() != 14 || cUF < 11 || cUF > 53)
                           return resposta(sessao, 4002);
                       // Comes before ativado is set: if it throws, atender answers 4099 and the
                       // device stays inactive, so the activation can be tried again with another
                       // session.
                       CriarChaveECertificado(FPasta, e.nserieSAT, texto(CNPJ), e.certEmissao,
                                              e.certVencimento);
                       e.ativado = true;
                       e.codigoAtivacao = texto(codigo);
                       e.cnpjEmitente = texto(CNPJ);
                       e.cUF = cUF;
                       return resposta(sessao, 4000);
                   });
}

// Links the software house to the issuer. It needs an activated device, since the issuer's CNPJ it
// compares with is the one AtivarSAT stored.
TRespostaEmulador TSATEmulador::AssociarAssinatura(int sessao, std::string_view codigo,
                                                   std::string_view CNPJvalue,
                                                   std::string_view assinaturaCNPJs)
{
    const std::string args = "codigoDeAtivacao=" + mascara(codigo) + ", CNPJvalue=" + texto(CNPJvalue) +
                             ", assinaturaCNPJs=" + std::to_string(assinaturaCNPJs.size()) + " caracteres";
    return atender(FPasta, "AssociarAssinatura", sessao, descricao("AssociarAssinatura", sessao, args), 13,
                   true, [&](TEstado& e, const TFalha*) {
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 13001);
                       // CNPJvalue is two CNPJs in a row, the software house's 14 digits and then
                       // the issuer's. The length is tested first, because substr(14) throws on a
                       // text shorter than that.
                       if (CNPJvalue.size() != 28 || !soDigitos(CNPJvalue) ||
                           CNPJvalue.substr(14) != e.cnpjEmitente)
                           return resposta(sessao, 13004);
                       // Accepts 1 to 344 characters. The bar separates reply fields and the angle
                       // brackets are XML markup, so a signature containing them, or a line break,
                       // is refused.
                       if (assinaturaCNPJs.empty() || assinaturaCNPJs.size() > 344 ||
                           assinaturaCNPJs.find_first_of("|<>\r\n") != std::string_view::npos)
                           return resposta(sessao, 13003);
                       e.cnpjSoftwareHouse = texto(CNPJvalue.substr(0, 14));
                       e.signAC = texto(assinaturaCNPJs);
                       return resposta(sessao, 13000);
                   });
}

// Checks the code and answers; the state is left as it was.
TRespostaEmulador TSATEmulador::AtualizarSoftwareSAT(int sessao, std::string_view codigo)
{
    return atender(
        FPasta, "AtualizarSoftwareSAT", sessao,
        descricao("AtualizarSoftwareSAT", sessao, "codigoDeAtivacao=" + mascara(codigo)), 14, true,
        [&](TEstado& e, const TFalha*) { return resposta(sessao, codigoErrado(e, codigo) ? 14001 : 14000); });
}

// The block is part of the saved state, so it outlasts the process. While it is on,
// EnviarDadosVenda answers 6006, CancelarUltimaVenda 7003, and the status reply shows
// BLOQUEIO_CONTRIBUINTE.
TRespostaEmulador TSATEmulador::BloquearSAT(int sessao, std::string_view codigo)
{
    return atender(FPasta, "BloquearSAT", sessao,
                   descricao("BloquearSAT", sessao, "codigoDeAtivacao=" + mascara(codigo)), 16, true,
                   [&](TEstado& e, const TFalha*) {
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 16001);
                       if (e.bloqueado)
                           return resposta(sessao, 16002);
                       e.bloqueado = true;
                       return resposta(sessao, 16000);
                   });
}

// Unlike BloquearSAT it has no refusal for a device already in the wanted state: unblocking twice,
// with two sessions, gives 17000 both times.
TRespostaEmulador TSATEmulador::DesbloquearSAT(int sessao, std::string_view codigo)
{
    return atender(FPasta, "DesbloquearSAT", sessao,
                   descricao("DesbloquearSAT", sessao, "codigoDeAtivacao=" + mascara(codigo)), 17, true,
                   [&](TEstado& e, const TFalha*) {
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 17001);
                       e.bloqueado = false;
                       return resposta(sessao, 17000);
                   });
}

// Looks only at whether a certificate was sent: an empty one gives 5003. Its content is not kept
// in the state, and the log shows just its length.
TRespostaEmulador TSATEmulador::ComunicarCertificadoICPBRASIL(int sessao, std::string_view codigo,
                                                              std::string_view certificado)
{
    const std::string args = "codigoDeAtivacao=" + mascara(codigo) +
                             ", certificado=" + std::to_string(certificado.size()) + " caracteres";
    return atender(FPasta, "ComunicarCertificadoICPBRASIL", sessao,
                   descricao("ComunicarCertificadoICPBRASIL", sessao, args), 5, true,
                   [&](TEstado& e, const TFalha*) {
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 5001);
                       return resposta(sessao, certificado.empty() ? 5003 : 5000);
                   });
}

// The text is stored as it came once it contains "<config"; the elements inside are not read here.
// ConsultarStatusOperacional does not use it and reports fixed network values.
TRespostaEmulador TSATEmulador::ConfigurarInterfaceDeRede(int sessao, std::string_view codigo,
                                                          std::string_view dadosConfiguracao)
{
    const std::string args = "codigoDeAtivacao=" + mascara(codigo) +
                             ", dadosConfiguracao=" + std::to_string(dadosConfiguracao.size()) + " bytes";
    return atender(FPasta, "ConfigurarInterfaceDeRede", sessao,
                   descricao("ConfigurarInterfaceDeRede", sessao, args), 12, true,
                   [&](TEstado& e, const TFalha*) {
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 12001);
                       if (dadosConfiguracao.find("<config") == std::string_view::npos)
                           return resposta(sessao, 12002);
                       e.rede = texto(dadosConfiguracao);
                       return resposta(sessao, 12000);
                   });
}

// Takes no code and looks at no state, so it answers 8000 even before activation. It still goes
// through atender, which means faults and repeated sessions apply to it as well.
TRespostaEmulador TSATEmulador::ConsultarSAT(int sessao)
{
    return atender(FPasta, "ConsultarSAT", sessao, descricao("ConsultarSAT", sessao), 8, true,
                   [&](TEstado&, const TFalha*) { return resposta(sessao, 8000); });
}

// Sends 23 extras after the five opening fields, 28 in all, which is the length at which
// LerStatusOperacional expects LISTA_FINAL.
TRespostaEmulador TSATEmulador::ConsultarStatusOperacional(int sessao, std::string_view codigo)
{
    return atender(FPasta, "ConsultarStatusOperacional", sessao,
                   descricao("ConsultarStatusOperacional", sessao, "codigoDeAtivacao=" + mascara(codigo)), 10,
                   true, [&](TEstado& e, const TFalha* falha) {
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 10001);
                       // Read once, so that the places that use it in one reply show the same
                       // moment.
                       const std::string agora = AgoraCompacto();
                       const std::string ultima = e.ultimaChave.empty() ? "" : "CFe" + e.ultimaChave;
                       // The order is the contract with LerStatusOperacional: extra i arrives as
                       // field i + 5, so the serial number is field 5 and the operation state
                       // field 27. The used memory is invented from the document count, 4 KB for
                       // each: number 35 gives "140 KB".
                       std::vector<std::string> extras{std::to_string(e.nserieSAT),
                                                       "DHCP",
                                                       "192.168.0.50",
                                                       "00:1A:2B:3C:4D:5E",
                                                       "255.255.255.0",
                                                       "192.168.0.1",
                                                       "8.8.8.8",
                                                       "8.8.4.4",
                                                       "CONECTADO",
                                                       "ALTO",
                                                       "4 GB",
                                                       std::to_string(e.ultimoNCFe * 4) + " KB",
                                                       agora,
                                                       "01.00.00",
                                                       "00.08",
                                                       ultima,
                                                       ultima,
                                                       ultima,
                                                       e.ultimaEmissao,
                                                       e.ultimaEmissao.empty() ? agora : e.ultimaEmissao,
                                                       e.certEmissao,
                                                       e.certVencimento,
                                                       e.bloqueado ? "BLOQUEIO_CONTRIBUINTE"
                                                                   : "DESBLOQUEADO"};
                       // Both faults test a reader of shorter replies. Extra 17 is field 22, and
                       // removing it leaves 27 fields with the dates one place earlier. Keeping 5
                       // extras leaves 10 fields, ending with the network mask.
                       if (falha && falha->tipo == "status27")
                           extras.erase(extras.begin() + 17); // no LISTA_FINAL
                       else if (falha && falha->tipo == "statuscurto")
                           extras.resize(5);
                       return resposta(sessao, 10000, 0, extras);
                   });
}

// The log returned already includes the line of this call, which atender writes before running the
// command, but not its result, which is written later. Base64 keeps any "|" in the log from
// splitting the reply.
TRespostaEmulador TSATEmulador::ExtrairLogs(int sessao, std::string_view codigo)
{
    return atender(FPasta, "ExtrairLogs", sessao,
                   descricao("ExtrairLogs", sessao, "codigoDeAtivacao=" + mascara(codigo)), 15, true,
                   [&](TEstado& e, const TFalha*) {
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 15001);
                       return resposta(sessao, 15000, 0, {EncodeBase64Bytes(LerLog(FPasta))});
                   });
}

// Replaces the activation code, proving the right to do so with either the current code or the
// emergency code. The emergency code itself is left unchanged.
TRespostaEmulador TSATEmulador::TrocarCodigoDeAtivacao(int sessao, std::string_view codigoOuEmergencia,
                                                       int opcao, std::string_view novoCodigo,
                                                       std::string_view confNovoCodigo)
{
    const std::string args = "codigoDeAtivacaoOuEmergencia=" + mascara(codigoOuEmergencia) +
                             ", opcao=" + std::to_string(opcao) + ", novoCodigo=" + mascara(novoCodigo) +
                             ", confNovoCodigo=" + mascara(confNovoCodigo);
    return atender(FPasta, "TrocarCodigoDeAtivacao", sessao,
                   descricao("TrocarCodigoDeAtivacao", sessao, args), 18, true,
                   [&](TEstado& e, const TFalha*) {
                       // Only 2 selects the emergency code; any other value of opcao is treated as
                       // the activation code. Activation is tested separately here because this
                       // path does not go through codigoErrado.
                       if (opcao == 2) {
                           if (!e.ativado || codigoOuEmergencia != e.codigoEmergencia)
                               return resposta(sessao, 18002);
                       } else if (codigoErrado(e, codigoOuEmergencia)) {
                           return resposta(sessao, 18001);
                       }
                       // An empty new code or one that differs from its confirmation gives 18099,
                       // and the old code stays valid.
                       if (novoCodigo.empty() || novoCodigo != confNovoCodigo)
                           return resposta(sessao, 18099);
                       e.codigoAtivacao = texto(novoCodigo);
                       return resposta(sessao, 18000);
                   });
}

// Returns the stored reply of another session word for word, so its first field is cNumeroDeSessao
// and not sessao. guardar is false, so the answer is not stored again under the number of the
// query.
TRespostaEmulador TSATEmulador::ConsultarNumeroSessao(int sessao, std::string_view codigo,
                                                      int cNumeroDeSessao)
{
    const std::string args =
        "codigoDeAtivacao=" + mascara(codigo) + ", cNumeroDeSessao=" + std::to_string(cNumeroDeSessao);
    return atender(FPasta, "ConsultarNumeroSessao", sessao, descricao("ConsultarNumeroSessao", sessao, args),
                   11, false, [&](TEstado& e, const TFalha*) {
                       // Has to come before codigoErrado, which is also true on an inactive device
                       // and would turn 11002 into 11001.
                       if (!e.ativado)
                           return resposta(sessao, 11002);
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 11001);
                       if (std::optional<std::string> r = RespostaGuardada(FPasta, e, cNumeroDeSessao))
                           return *r;
                       return resposta(sessao, 11003);
                   });
}

// Does the same as ConsultarNumeroSessao for the last sale or cancellation that was issued,
// without the caller knowing its number. Refused sales and other commands do not move
// ultimaSessaoFiscal.
TRespostaEmulador TSATEmulador::ConsultarUltimaSessaoFiscal(int sessao, std::string_view codigo)
{
    return atender(FPasta, "ConsultarUltimaSessaoFiscal", sessao,
                   descricao("ConsultarUltimaSessaoFiscal", sessao, "codigoDeAtivacao=" + mascara(codigo)),
                   11, false, [&](TEstado& e, const TFalha*) {
                       if (!e.ativado)
                           return resposta(sessao, 11002);
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 11001);
                       // 0 means that nothing has been issued yet. That case and a reply no longer
                       // in store both end in 11003.
                       if (e.ultimaSessaoFiscal)
                           if (std::optional<std::string> r =
                                   RespostaGuardada(FPasta, e, e.ultimaSessaoFiscal))
                               return *r;
                       return resposta(sessao, 11003);
                   });
}

// Checks activation, code and block in that order, each with its own reply code, then issues the
// document and only afterwards updates the state.
TRespostaEmulador TSATEmulador::EnviarDadosVenda(int sessao, std::string_view codigo,
                                                 std::string_view dadosVenda)
{
    const std::string args = "codigoDeAtivacao=" + mascara(codigo) +
                             ", dadosVenda=" + std::to_string(dadosVenda.size()) + " bytes";
    return atender(FPasta, "EnviarDadosVenda", sessao, descricao("EnviarDadosVenda", sessao, args), 6, true,
                   [&](TEstado& e, const TFalha*) {
                       if (!e.ativado)
                           return resposta(sessao, 6002);
                       if (codigo != e.codigoAtivacao)
                           return resposta(sessao, 6001);
                       if (e.bloqueado)
                           return resposta(sessao, 6006);
                       const int numero = proximoNumero(e);
                       const TVenda v = EmitirVenda(FPasta, e, dadosVenda, numero);
                       // A refusal comes in two forms: retorno replaces the whole reply code,
                       // while erro goes into the 4-digit error field of a 6010. Both leave before
                       // the state is touched, so the number stays free for the next sale.
                       if (v.retorno)
                           return resposta(sessao, v.retorno);
                       if (v.erro)
                           return resposta(sessao, 6010, v.erro);
                       // These values are what CancelarUltimaVenda, ConsultarUltimaSessaoFiscal
                       // and the status reply rely on later. Clearing ultimaCancelada makes the
                       // new sale the one that can be cancelled, and the sale before it no longer
                       // can be.
                       e.ultimoNCFe = numero;
                       e.ultimaChave = v.chave;
                       e.ultimaDataHora = v.dataHora;
                       e.ultimoVCFe = v.vCFe;
                       e.ultimoDoc = v.doc;
                       e.ultimaCancelada = false;
                       e.emit_IE = v.ie;
                       e.emit_IM = v.im;
                       e.ultimaSessaoFiscal = sessao;
                       e.ultimaEmissao = v.dataHora;
                       // The extras become fields 6 to 11: document, date, key, value, customer
                       // document and QR code signature. atender takes the key and the value from
                       // fields 8 and 9 for the ledger, so the order is fixed.
                       return resposta(sessao, 6000, 0,
                                       {EncodeBase64Bytes(v.xml), v.dataHora, "CFe" + v.chave, v.vCFe, v.doc,
                                        v.assinaturaQRCODE});
                   });
}

// Cancels the latest sale and no other. The cancellation is a document of its own with the next
// number: sale 35 is cancelled by document 36.
TRespostaEmulador TSATEmulador::CancelarUltimaVenda(int sessao, std::string_view codigo,
                                                    std::string_view chave,
                                                    std::string_view dadosCancelamento)
{
    const std::string args = "codigoDeAtivacao=" + mascara(codigo) + ", chave=" + texto(chave) +
                             ", dadosCancelamento=" + std::to_string(dadosCancelamento.size()) + " bytes";
    return atender(FPasta, "CancelarUltimaVenda", sessao, descricao("CancelarUltimaVenda", sessao, args), 7,
                   true, [&](TEstado& e, const TFalha*) {
                       if (codigoErrado(e, codigo))
                           return resposta(sessao, 7001);
                       if (e.bloqueado)
                           return resposta(sessao, 7003);
                       // The key is compared with its "CFe" prefix, although the state keeps it
                       // without one. An empty ultimaChave means no sale yet, and ultimaCancelada
                       // stops a second cancellation of the same sale.
                       if (e.ultimaChave.empty() || e.ultimaCancelada || chave != "CFe" + e.ultimaChave)
                           return resposta(sessao, 7002);
                       const int numero = proximoNumero(e);
                       const TVenda c = EmitirCancelamento(FPasta, e, dadosCancelamento, numero);
                       if (c.retorno)
                           return resposta(sessao, c.retorno);
                       if (c.erro)
                           return resposta(sessao, 7007, c.erro);
                       e.ultimoNCFe = numero;
                       // ultimaChave goes on naming the sale, not the cancellation, so this flag
                       // is what marks the sale as used up.
                       e.ultimaCancelada = true;
                       e.ultimaSessaoFiscal = sessao;
                       e.ultimaEmissao = c.dataHora;
                       return resposta(sessao, 7000, 0,
                                       {EncodeBase64Bytes(c.xml), c.dataHora, "CFe" + c.chave, c.vCFe, c.doc,
                                        c.assinaturaQRCODE});
                   });
}

// Issues through the same EmitirVenda as a real sale, but stores no number, key or session
// afterwards. In family 9 atender writes no ledger line either, so the test cannot be cancelled or
// found as the last fiscal session.
TRespostaEmulador TSATEmulador::TesteFimAFim(int sessao, std::string_view codigo, std::string_view dadosVenda)
{
    const std::string args = "codigoDeAtivacao=" + mascara(codigo) +
                             ", dadosVenda=" + std::to_string(dadosVenda.size()) + " bytes";
    return atender(FPasta, "TesteFimAFim", sessao, descricao("TesteFimAFim", sessao, args), 9, true,
                   [&](TEstado& e, const TFalha*) {
                       if (!e.ativado)
                           return resposta(sessao, 9002);
                       if (codigo != e.codigoAtivacao)
                           return resposta(sessao, 9001);
                       // A test document: numbered 0, counted nowhere.
                       const TVenda v = EmitirVenda(FPasta, e, dadosVenda, 0);
                       // Both kinds of refusal end in 9099: this family has no error field to
                       // carry the detail.
                       if (v.retorno || v.erro)
                           return resposta(sessao, 9099);
                       // Without an error field the document is field 5 here, not field 6 as in a
                       // sale, and the key comes last.
                       return resposta(sessao, 9000, 0,
                                       {EncodeBase64Bytes(v.xml), v.dataHora, "000000", "CFe" + v.chave});
                   });
}
