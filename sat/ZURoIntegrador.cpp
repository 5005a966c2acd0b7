/*
 * Talks to the integrator through two folders: a request is an XML file placed in the input
 * folder, and its answer is an XML file searched for in the output folder and recognized by
 * session number. TZURoIntegrador draws that number, builds or receives the request XML and passes
 * it to its TComandoIntegrador, which writes the file, polls for the answer and keeps the answer,
 * error text and timeout flag until the next command. The calling thread is blocked during the
 * whole exchange. Both classes log through DoLog, where secret parameter values are masked.
 * Failures to get an answer leave as exceptions.
 */
#include "ZURoIntegrador.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "FileIO.h"
#include "PathMap.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "fisEntrada.h"
#include "fisGerador.h"
#include "fisLeitor.h"
#include "fisVFPe.h"

namespace fs = std::filesystem;

namespace
{

std::string Num(long long valor)
{
    return std::to_string(valor);
}

std::string Dois(int valor)
{
    return valor < 10 ? "0" + Num(valor) : Num(valor);
}

// "dd/mm/yy hh:nn:ss:zzz"
std::string CarimboLog(TDateTime momento)
{
    const TDateTimeParts p = DecodeDateTime(momento);
    std::string ms = Num(p.millisecond);
    // Pads to three digits: 7 becomes "007" and 45 becomes "045". The min keeps the subtraction
    // from going below zero.
    ms.insert(0, 3 - std::min<std::size_t>(3, ms.size()), '0');
    return Dois(p.day) + "/" + Dois(p.month) + "/" + Dois(p.year % 100) + " " + Dois(p.hour) + ":" +
           Dois(p.minute) + ":" + Dois(p.second) + ":" + ms;
}

// "yyyymmddhhnnss"
std::string DataHoraCompacta(TDateTime momento)
{
    const TDateTimeParts p = DecodeDateTime(momento);
    return Num(p.year) + Dois(p.month) + Dois(p.day) + Dois(p.hour) + Dois(p.minute) + Dois(p.second);
}

std::string Minusculas(std::string texto)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // accented bytes give where char is signed.
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return texto;
}

bool TerminaComXml(const std::string& nome)
{
    // The name must have something before the extension: "A.XML" passes, ".xml" alone does not.
    // Files still under another extension, such as ".tmp", are skipped by the answer search.
    return nome.size() > 4 && Minusculas(nome.substr(nome.size() - 4)) == ".xml";
}

// A folder as kept: trimmed and ending in "\".
std::string ComBarraFinal(const std::string& pasta)
{
    // An empty folder stays empty instead of becoming "\", which would point to the root. A final
    // "/" is accepted as it is.
    std::string p = TrimText(pasta);
    if (!p.empty() && p.back() != '\\' && p.back() != '/')
        p += '\\';
    return p;
}

// The local form of a kept folder, ending in "/".
std::string PastaLocal(const std::string& pasta)
{
    std::string p = platform::MapWindowsPath(pasta);
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p;
}

// One second as a fraction of a day, the unit of TDateTime, so that seconds can be added to a
// moment.
constexpr double kSegundo = 1.0 / 86400.0;

// Matches parts of names, so "codigoDeAtivacao" is secret through "ativacao" whatever its case. A
// new secret parameter must be covered here to be masked in the log.
bool NomeSecreto(const std::string& nome)
{
    const std::string n = Minusculas(TrimText(nome));
    return n == "chaveacessovalidador" || n.find("novocodigo") != std::string::npos ||
           n.find("ativacao") != std::string::npos;
}

// Whether the text holds the element, its name matched without regard to case.
bool TemElemento(const std::string& texto, const std::string& tag)
{
    const std::string t = Minusculas(texto);
    const std::string abre = "<" + Minusculas(tag);
    for (std::size_t p = t.find(abre); p != std::string::npos; p = t.find(abre, p + 1)) {
        // The name must end right after the match. Looking for "retorno", "<retorno>" and
        // "<retorno/>" count but "<retornoX>" does not, and the search goes on behind it.
        const std::size_t q = p + abre.size();
        if (q < t.size() && (t[q] == '>' || t[q] == '/' || t[q] == ' '))
            return true;
    }
    return false;
}

} // namespace

// Walks the Nome elements in order and, for a secret one, replaces the content of the Valor that
// follows with only blanks between. Example: <Nome>codigoDeAtivacao</Nome><Valor>123</Valor> keeps
// its tags and shows ****. The four asterisks do not depend on the length of the value. Text
// without such pairs comes back unchanged.
std::string MascararSegredosIntegrador(std::string texto)
{
    const std::string abreNome = "<Nome>", fechaNome = "</Nome>";
    const std::string abreValor = "<Valor>", fechaValor = "</Valor>";
    std::size_t pos = 0;
    while ((pos = texto.find(abreNome, pos)) != std::string::npos) {
        const std::size_t ini = pos + abreNome.size();
        const std::size_t fim = texto.find(fechaNome, ini);
        if (fim == std::string::npos)
            break;
        pos = fim + fechaNome.size();
        if (!NomeSecreto(texto.substr(ini, fim - ini)))
            continue;
        const std::size_t v = texto.find_first_not_of(" \t\r\n", pos);
        if (v == std::string::npos)
            break;
        if (texto.compare(v, abreValor.size(), abreValor) == 0) {
            const std::size_t vi = v + abreValor.size();
            const std::size_t vf = texto.find(fechaValor, vi);
            if (vf == std::string::npos)
                break;
            // An empty value stays empty, so the log still shows that nothing was supplied.
            const std::string mascara = vf == vi ? std::string() : std::string("****");
            texto.replace(vi, vf - vi, mascara);
            // The replacement changes the length of the text, so the scan resumes from the end of
            // the mask and not from the old closing tag.
            pos = vi + mascara.size();
        }
    }
    return texto;
}

// ---------------------------------------------------------------------------
// TComandoIntegrador

TComandoIntegrador::TComandoIntegrador(TLog log) : FLog(std::move(log))
{
    SetPastaInput("C:\\Integrador\\Input\\");
    SetPastaOutput("C:\\Integrador\\Output\\");
}

void TComandoIntegrador::SetPastaInput(const std::string& valor)
{
    const std::string p = ComBarraFinal(valor);
    if (p != FPastaInput)
        FPastaInput = p;
}

void TComandoIntegrador::SetPastaOutput(const std::string& valor)
{
    const std::string p = ComBarraFinal(valor);
    if (p != FPastaOutput)
        FPastaOutput = p;
}

// Run at the start of each command, so the error, answer and timeout flag describe only the last
// one.
void TComandoIntegrador::Clear()
{
    FErro.clear();
    FResposta.clear();
    FErroTimeout = false;
    FIntegradorResposta.Clear();
}

TDateTime TComandoIntegrador::Agora() const
{
    return Relogio ? Relogio() : Now();
}

void TComandoIntegrador::Log(const std::string& texto) const
{
    if (FLog)
        FLog(texto);
}

// Does not return. Callers such as EscreverRequisicao rely on that and go on as if the check had
// passed.
void TComandoIntegrador::Erro(const std::string& mensagem) const
{
    Log("EComandoIntegradorException: " + mensagem);
    throw EComandoIntegradorException(mensagem);
}

void TComandoIntegrador::Backup(const std::string& nomeArquivo, const std::string& texto)
{
    if (TrimText(PastaBackup).empty())
        return;
    // One folder per day: the first eight digits of the moment, such as 20240131, are added to the
    // backup folder.
    const std::string pasta = PastaLocal(ComBarraFinal(PastaBackup)) + DataHoraCompacta(Agora()).substr(0, 8);
    fs::path nome = fs::path(nomeArquivo).filename();
    // An answer's name comes without an extension and gets ".xml" here; a request's name already
    // has it and does not change.
    nome.replace_extension(".xml");
    try {
        WriteBytesToFile(pasta + "/" + nome.string(), texto, false, false, true);
    } catch (const std::exception&) {
        // A backup that cannot be written does not stop the exchange.
    }
}

// Writes the whole content under ".tmp" and only then renames it to ".xml", so whoever watches for
// ".xml" files does not meet a half-written request. Returns the final path, which EnviaComando
// needs to withdraw the request later.
std::string TComandoIntegrador::EscreverRequisicao(const std::string& base, const std::string& comando)
{
    const std::string tmp = base + ".tmp";
    const std::string xml = base + ".xml";
    Log("Criando arquivo: " + tmp);
    const fs::path pasta = fs::path(tmp).parent_path();
    // A missing folder raises fs::filesystem_error, not EComandoIntegradorException as the later
    // failures do.
    if (!fs::is_directory(pasta))
        throw fs::filesystem_error("Pasta não encontrada", pasta, std::make_error_code(std::errc::no_such_file_or_directory));
    {
        // The inner block closes the stream, which flushes it, before the file is checked and
        // renamed. Windows may refuse to rename a file that is still open.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(comando.data(), static_cast<std::streamsize>(comando.size()));
    }
    if (!fs::exists(tmp))
        Erro("Erro ao criar o arquivo: " + tmp);
    Backup(xml, comando);
    Log("Renomeando arquivo: " + tmp + " para: " + xml);
    std::error_code ec;
    fs::rename(tmp, xml, ec);
    if (ec)
        Erro("Erro ao renomear o arquivo: " + tmp + " para: " + xml);
    return xml;
}

bool TComandoIntegrador::RetomarRequisicao(const std::string& arquivo, const std::string& mensagem)
{
    // Renaming is atomic: either the integrator took the file first (the
    // rename fails) or it can no longer see it.
    const std::string retomado = arquivo + ".retomado";
    std::error_code ec;
    fs::rename(arquivo, retomado, ec);
    if (ec)
        return false;
    Log(mensagem + arquivo);
    // The result of the removal does not count: after the rename the request is already withdrawn,
    // even if the renamed file stays on disk.
    fs::remove(retomado, ec);
    return true;
}

bool TComandoIntegrador::LerArquivo(const std::string& arquivo, std::string& texto)
{
    int erro = 0;
    return platform::ReadWholeFile(arquivo, texto, erro) == platform::TFileReadResult::Read;
}

// Makes one pass over the output folder and returns true when the answer to this session was
// found, kept in FResposta and its file deleted. It does not wait for the answer to appear; the
// repetition is in EnviaComando.
bool TComandoIntegrador::BuscarResposta(int numeroSessao)
{
    Log(FormatDateTimeDMY(Agora()) + " - AguardaArqResposta, sessao: " + Num(numeroSessao));
    std::vector<std::string> arquivos;
    std::error_code ec;
    // The error_code forms make a missing or unreadable folder look empty instead of throwing, so
    // the search simply fails and is tried again until the deadline.
    for (fs::directory_iterator it(PastaLocal(FPastaOutput), ec), fim; !ec && it != fim; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        if (TerminaComXml(nome))
            arquivos.push_back(it->path().string());
    }
    // Windows lists a folder by name.
    std::sort(arquivos.begin(), arquivos.end());
    Dormir(50);
    for (const std::string& arquivo : arquivos) {
        std::string texto;
        bool lido = false;
        // Up to five tries, with half a second after each failure: a file that exists but stays
        // unreadable holds the search for about 2.5 seconds.
        for (int tentativa = 1; tentativa <= 5 && !lido; ++tentativa) {
            lido = LerArquivo(arquivo, texto);
            if (!lido) {
                if (!fs::exists(arquivo))
                    break; // gone meanwhile: not ours to wait for
                Dormir(500);
            }
        }
        if (!lido)
            continue;
        ChecarTamanho(texto, kLimiteRespostaSAT, "Resposta do Integrador");
        if (texto.find("<Identificador") == std::string::npos)
            continue;
        // Still being written: read again at the next search.
        if (texto.find("</Integrador>") == std::string::npos)
            continue;
        // Parsed into a local object, so an answer to another session does not touch
        // FIntegradorResposta.
        TIntegradorResposta cabecalho;
        cabecalho.LerResposta(texto);
        // An answer with another number is left in the folder for whoever sent that request.
        if (cabecalho.Identificador != numeroSessao)
            continue;
        FResposta = TrimText(texto);
        fs::remove(arquivo, ec);
        return true;
    }
    return false;
}

// Sends one request and waits for its answer. Returns the content of "retorno", or of "Resposta"
// when there is no such element, or the whole answer text when neither a result nor an error can
// be taken from it. Raises when the request cannot be written or the deadline passes.
std::string TComandoIntegrador::EnviaComando(int numeroSessao, const std::string& nome,
                                             const std::string& comando, int timeout)
{
    Clear();
    if (!Dormir)
        Dormir = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // The session number is part of the name. Example: method EnviarPagamento in session 123 gives
    // "enviarpagamento-123", to which the extension is added.
    const std::string base = PastaLocal(FPastaInput) + Minusculas(nome) + "-" + Num(numeroSessao);
    std::string arquivo = EscreverRequisicao(base, comando);

    // A timeout of zero or less takes the Timeout property, and the wait is never under 25
    // seconds: 10 becomes 25, 60 stays 60.
    int limite = timeout > 0 ? timeout : Timeout;
    if (limite <= 25)
        limite = 25;
    TDateTime agora = Agora();
    const TDateTime prazo = agora + limite * kSegundo;
    TDateTime proximaVerificacao = agora + 5 * kSegundo;

    bool achou = BuscarResposta(numeroSessao);
    while (!achou && agora < prazo) {
        Dormir(100);
        achou = BuscarResposta(numeroSessao);
        // The clock is read after the search, so an answer found in the last pass counts even if
        // the deadline went by meanwhile.
        agora = Agora();
        if (!achou && agora > proximaVerificacao) {
            proximaVerificacao = agora + 5 * kSegundo;
            // Checked about every five seconds. If the request is still in the input folder it is
            // withdrawn and written again under a name with the time, such as "-140509" for
            // 14:05:09. If it is gone, the integrator has taken it and only the waiting goes on.
            // Withdrawing first keeps two copies from being processed.
            if (RetomarRequisicao(arquivo, "Apagando arquivo não processado: ")) {
                const TDateTimeParts p = DecodeDateTime(agora);
                arquivo = EscreverRequisicao(base + "-" + Dois(p.hour) + Dois(p.minute) + Dois(p.second), comando);
            }
        }
    }
    // Must come before the timeout is raised: a request left behind could be processed after the
    // caller was told there was no answer.
    RetomarRequisicao(arquivo, "Apagando arquivo: ");
    if (!achou) {
        FErroTimeout = true;
        Erro("Sem Resposta do Integrador");
    }

    Backup(nome + "-resposta-" + Num(numeroSessao), FResposta);
    Log("RespostaIntegrador: " + FResposta);
    FIntegradorResposta.LerResposta(FResposta);
    // With this code the answer is handed over whole and FErro stays empty.
    if (FIntegradorResposta.Codigo == "EE")
        return FResposta;

    TLeitor leitor;
    leitor.SetArquivo(FResposta);
    leitor.SetGrupo(FResposta);
    std::string resultado = leitor.rCampo(TfisTipoCampo::tcStr, "retorno").AsText();
    // Tests for the element and not for its text, so an empty "retorno" is kept as the result
    // instead of being replaced by "Resposta".
    if (!TemElemento(FResposta, "retorno"))
        resultado = leitor.rCampo(TfisTipoCampo::tcStr, "Resposta").AsText();
    FErro = leitor.rCampo(TfisTipoCampo::tcStr, "Erro").AsText();
    // When there is an error text but no result, the empty result is returned, and Enviar turns it
    // into an exception.
    if (resultado.empty() && FErro.empty())
        return FResposta;
    return resultado;
}

// ---------------------------------------------------------------------------
// TZURoIntegrador

TZURoIntegrador::TZURoIntegrador() : FComandoIntegrador([this](const std::string& linha) { DoLog(linha); })
{
    // The engine is shared by pointer, so copies of the lambda draw from one sequence instead of
    // each repeating the same numbers.
    auto gerador = std::make_shared<std::mt19937>(std::random_device{}());
    FAleatorio = [gerador](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*gerador); };
}

TZURoIntegrador::~TZURoIntegrador() = default;

// The clock is stored in the command object alone and Agora reads it there, so log stamps, file
// names and deadlines follow the same time.
void TZURoIntegrador::SetRelogio(TComandoIntegrador::TRelogio relogio)
{
    FComandoIntegrador.Relogio = std::move(relogio);
}

TDateTime TZURoIntegrador::Agora() const
{
    return FComandoIntegrador.Relogio ? FComandoIntegrador.Relogio() : Now();
}

// Empties what describes the next request. It must run before the parameters of a new command are
// added; the results of the last one are cleared by Enviar.
void TZURoIntegrador::Clear()
{
    FNumeroSessao = 0;
    NomeMetodo.clear();
    NomeComponente.clear();
    Parametros.Clear();
}

void TZURoIntegrador::SetNomeMetodo(const std::string& nome, bool homologacao)
{
    NomeMetodo = homologacao ? "H" + nome : nome;
}

int TZURoIntegrador::GerarNumeroSessao()
{
    // 0 would leave the integrator to draw its own number, which the answer
    // could then never match.
    const int sorteado = FAleatorio(1, 999999);
    // The handler receives the drawn number and may replace it; zero or a negative number brings
    // the draw back.
    int n = sorteado;
    if (OnGetNumeroSessao) {
        OnGetNumeroSessao(n);
        if (n <= 0)
            n = sorteado;
    }
    FNumeroSessao = n;
    return n;
}

void TZURoIntegrador::DoLog(const std::string& texto)
{
    // Masked before the handler sees it, so both the handler and the log file get the same text.
    // The file is written unless the handler sets tratado or ArqLOG is blank.
    const std::string linha = MascararSegredosIntegrador(texto);
    bool tratado = false;
    if (OnGravarLog)
        OnGravarLog(linha, tratado);
    if (!tratado && !TrimText(ArqLOG).empty())
        AppendLogLine(platform::MapWindowsPath(ArqLOG), NativeToAnsi(CarimboLog(Agora()) + " - " + linha));
}

void TZURoIntegrador::Levantar(const std::string& mensagem)
{
    DoLog("EIntegradorException: " + mensagem);
    throw EIntegradorException(mensagem);
}

// Builds the request from NomeComponente, NomeMetodo and Parametros, sends it and splits the
// result into FRespostas. The caller fills those three first. With AdicionarNumeroSessao the
// number is put in Parametros as the first entry and stays there after the call.
std::string TZURoIntegrador::Enviar(bool AdicionarNumeroSessao)
{
    FRespostas.Clear();
    FComandoIntegrador.Clear();
    const int sessao = GerarNumeroSessao();
    if (AdicionarNumeroSessao)
        Parametros.Insert(0, "numeroSessao=" + Num(sessao));

    TGerador gerador;
    TMetodo metodo(gerador);
    metodo.GerarMetodo(sessao, NomeComponente, NomeMetodo);
    TParametro parametro(gerador);
    for (int i = 0; i < Parametros.Count(); ++i)
        parametro.GerarParametro(Parametros.Names(i), Parametros.ValueFromIndex(i), TfisTipoCampo::tcStr);
    metodo.FinalizarMetodo();
    // Stops a request without a method before anything reaches the input folder.
    if (NomeMetodo.empty())
        Levantar("NomeMetodo não definido");
    const std::string& xml = gerador.ArquivoFormatoXML;

    // EnviaComando adds the session and lowers the case, giving for example
    // "numerosessao-20240131140509-123".
    const std::string nome = NomeMetodo + "-" + DataHoraCompacta(Agora());
    DoLog("Sessão: " + Num(sessao) + ", Dados: " + xml);
    std::string resultado = FComandoIntegrador.EnviaComando(sessao, nome, xml, Timeout());
    DoLog("Sessão: " + Num(sessao) + ", Resposta: " + resultado);
    if (resultado.empty())
        Levantar(ErroResposta());
    // Drops a backslash and quote at the very start, which would otherwise become part of the
    // first field.
    if (resultado.rfind("\\\"", 0) == 0)
        resultado.erase(0, 2);
    FRespostas.Clear();
    std::size_t ini = 0;
    // Empty fields are kept, so positions stay fixed: "1|ok|" gives "1", "ok" and "". A result
    // without a bar gives one entry.
    for (;;) {
        const std::size_t fim = resultado.find('|', ini);
        FRespostas.Add(resultado.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
        if (fim == std::string::npos)
            break;
        ini = fim + 1;
    }
    return resultado;
}

std::string TZURoIntegrador::ConsultarNumeroSessaoIntegrador(int numero)
{
    DoLog("ConsultarNumeroSessaoIntegrador( " + Num(numero) + " )");
    Clear();
    NomeComponente = "ConsultaNumeroSessao";
    NomeMetodo = "numeroSessao";
    Parametros.Add("numeroSessao=" + Num(numero));
    // False, because numeroSessao here is the session being asked about. The query itself travels
    // under a new number drawn by Enviar.
    return Enviar(false);
}

// Expects GerarNumeroSessao to have been called and the same number to be inside the xml, since
// the answer is matched against FNumeroSessao. The value EnviaComando extracts is not used:
// callers parse what UltimaResposta gives.
std::string TZURoIntegrador::EnviarVFPe(const std::string& metodo, const std::string& xml)
{
    DoLog(metodo + "( " + xml + " )");
    FComandoIntegrador.EnviaComando(FNumeroSessao, metodo, xml, Timeout());
    return UltimaResposta();
}

std::unique_ptr<TRespostaPagamento> TZURoIntegrador::EnviarPagamento(TEnviarPagamento& pagamento)
{
    // The number must be set before AsXMLString, or the XML would carry an old one and the answer
    // would not match. It stays in the caller's object afterwards.
    pagamento.Identificador = GerarNumeroSessao();
    const std::string texto = EnviarVFPe("EnviarPagamento", pagamento.AsXMLString());
    auto resposta = std::make_unique<TRespostaPagamento>();
    resposta->SetXML(texto);
    return resposta;
}

// The pointer returned is not null: a timeout or a file error leaves EnviarVFPe as an exception
// before the answer object is created. The caller owns the object.
std::unique_ptr<TRespostaStatusPagamento> TZURoIntegrador::EnviarStatusPagamento(TStatusPagamento& status)
{
    status.Identificador = GerarNumeroSessao();
    const std::string texto = EnviarVFPe("EnviarStatusPagamento", status.AsXMLString());
    auto resposta = std::make_unique<TRespostaStatusPagamento>();
    resposta->SetXML(texto);
    return resposta;
}

std::unique_ptr<TRespostaVerificarStatusValidador>
TZURoIntegrador::VerificarStatusValidador(TVerificarStatusValidador& status)
{
    status.Identificador = GerarNumeroSessao();
    const std::string texto = EnviarVFPe("VerificarStatusValidador", status.AsXMLString());
    auto resposta = std::make_unique<TRespostaVerificarStatusValidador>();
    resposta->SetXML(texto);
    return resposta;
}

// Here the argument is the request, in spite of its type name, and the new object holds what the
// integrator returned for it.
std::unique_ptr<TRetornoRespostaFiscal> TZURoIntegrador::RespostaFiscal(TRespostaFiscal& resposta)
{
    resposta.Identificador = GerarNumeroSessao();
    const std::string texto = EnviarVFPe("RespostaFiscal", resposta.AsXMLString());
    auto retorno = std::make_unique<TRetornoRespostaFiscal>();
    retorno->SetXML(texto);
    return retorno;
}
