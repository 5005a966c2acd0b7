/*
 * Keeps the emulated device's memory as plain files in one folder: the state, one reply per
 * session, the scripted faults, the ledger and the log. Reads go through LerArquivo; files
 * replaced as a whole go through GravarArquivo, while the ledger and the log are appended to.
 * Nothing is cached here: CarregarEstado hands the caller a TEstado, and a change to it lasts only
 * once GravarEstado has run. The state also carries the last ledger line, which lets
 * ConciliarEmitidos complete the ledger from a loaded state.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "FileIO.h"
#include "SATEmuladorInterno.h"

namespace satemulador
{

namespace fs = std::filesystem;

namespace
{

std::string arquivoEstado(const std::string& pasta)
{
    return pasta + "/estado.txt";
}

std::string arquivoSessao(const std::string& pasta, int sessao)
{
    return pasta + "/sessoes/" + std::to_string(sessao) + ".txt";
}

// std::stoi stops at the first character that is no digit, so "12x" gives 12; empty, non-numeric
// or out-of-range text throws and gives padrao.
int paraInt(const std::string& s, int padrao = 0)
{
    try {
        return std::stoi(s);
    } catch (...) {
        return padrao;
    }
}

} // namespace

// The error number is dropped, so callers cannot tell a missing file from an empty one.
// CarregarEstado relies on this to start a new folder from the defaults.
std::string LerArquivo(const std::string& caminho)
{
    std::string texto;
    int erro = 0;
    platform::ReadWholeFile(caminho, texto, erro);
    return texto;
}

void GravarArquivo(const std::string& caminho, const std::string& conteudo)
{
    // Written aside and renamed, so a crash leaves the old or the new file.
    fs::create_directories(fs::path(caminho).parent_path());
    // The temporary file sits beside the target because a rename works only within one file
    // system.
    const std::string temp = caminho + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << conteudo;
        // Checked before the rename: a full disk shows up here, while the old file is still in
        // place.
        if (!out.flush())
            throw std::runtime_error("não foi possível gravar " + temp);
    }
    fs::rename(temp, caminho);
}

std::string AgoraCompacto()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Fourteen digits and the terminator take 15 bytes.
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

// Starts from the defaults of TEstado and lays over them the names found in the file. Lines
// without '=' are skipped, and when a name is repeated the last one wins.
TEstado CarregarEstado(const std::string& pasta)
{
    TEstado e;
    std::map<std::string, std::string> v;
    std::istringstream in(LerArquivo(arquivoEstado(pasta)));
    for (std::string linha; std::getline(in, linha);) {
        // Only the first '=' separates, so a value may hold more of them: "signAC=ab==" gives
        // "ab==".
        const size_t igual = linha.find('=');
        if (igual != std::string::npos)
            v[linha.substr(0, igual)] = linha.substr(igual + 1);
    }
    // A name that is absent keeps the field's default, but one present with nothing after '='
    // empties it.
    auto texto = [&](const char* nome, std::string& campo) {
        if (auto it = v.find(nome); it != v.end())
            campo = it->second;
    };
    auto logico = [&](const char* nome, bool& campo) {
        if (auto it = v.find(nome); it != v.end())
            campo = it->second == "1";
    };
    logico("ativado", e.ativado);
    logico("bloqueado", e.bloqueado);
    texto("codigoAtivacao", e.codigoAtivacao);
    texto("codigoEmergencia", e.codigoEmergencia);
    texto("cnpjEmitente", e.cnpjEmitente);
    // Indexing the map with an absent name yields an empty string, which paraInt turns into 0.
    e.cUF = paraInt(v["cUF"]);
    // Tested for empty first because the fallback of 0 would replace the default serial number.
    if (!v["nserieSAT"].empty())
        e.nserieSAT = paraInt(v["nserieSAT"], 900004019);
    e.ultimoNCFe = paraInt(v["ultimoNCFe"]);
    texto("cnpjSoftwareHouse", e.cnpjSoftwareHouse);
    texto("signAC", e.signAC);
    texto("ultimaChave", e.ultimaChave);
    texto("ultimaDataHora", e.ultimaDataHora);
    texto("ultimoVCFe", e.ultimoVCFe);
    texto("ultimoDoc", e.ultimoDoc);
    logico("ultimaCancelada", e.ultimaCancelada);
    e.ultimaSessaoFiscal = paraInt(v["ultimaSessaoFiscal"]);
    texto("ultimaEmissao", e.ultimaEmissao);
    texto("certEmissao", e.certEmissao);
    texto("certVencimento", e.certVencimento);
    texto("rede", e.rede);
    texto("emit_xNome", e.emit_xNome);
    texto("emit_xFant", e.emit_xFant);
    texto("emit_xLgr", e.emit_xLgr);
    texto("emit_nro", e.emit_nro);
    texto("emit_xBairro", e.emit_xBairro);
    texto("emit_xMun", e.emit_xMun);
    texto("emit_CEP", e.emit_CEP);
    texto("emit_IE", e.emit_IE);
    texto("emit_IM", e.emit_IM);
    texto("ultimoEmitido", e.ultimoEmitido);
    // The file order is kept, since GuardarResposta drops from the front as the oldest. Empty
    // items are skipped: "5,,7" gives 5 and 7.
    std::istringstream sessoes(v["sessoes"]);
    for (std::string s; std::getline(sessoes, s, ',');)
        if (!s.empty())
            e.sessoes.push_back(paraInt(s));
    return e;
}

// Rewrites the whole file on each call. The names must match those in CarregarEstado letter for
// letter; a field added to one side only is lost at the next load.
void GravarEstado(const std::string& pasta, const TEstado& e)
{
    // Values hold no line break: the network XML is kept on one line.
    auto umaLinha = [](std::string s) {
        // A raw break would end the value and make the rest a line of its own. Each break becomes
        // one space, so "a\r\nb" comes back with two spaces.
        std::replace(s.begin(), s.end(), '\n', ' ');
        std::replace(s.begin(), s.end(), '\r', ' ');
        return s;
    };
    std::ostringstream out;
    out << "ativado=" << (e.ativado ? 1 : 0) << '\n'
        << "bloqueado=" << (e.bloqueado ? 1 : 0) << '\n'
        << "codigoAtivacao=" << umaLinha(e.codigoAtivacao) << '\n'
        << "codigoEmergencia=" << umaLinha(e.codigoEmergencia) << '\n'
        << "cnpjEmitente=" << e.cnpjEmitente << '\n'
        << "cUF=" << e.cUF << '\n'
        << "nserieSAT=" << e.nserieSAT << '\n'
        << "ultimoNCFe=" << e.ultimoNCFe << '\n'
        << "cnpjSoftwareHouse=" << e.cnpjSoftwareHouse << '\n'
        << "signAC=" << umaLinha(e.signAC) << '\n'
        << "ultimaChave=" << e.ultimaChave << '\n'
        << "ultimaDataHora=" << e.ultimaDataHora << '\n'
        << "ultimoVCFe=" << e.ultimoVCFe << '\n'
        << "ultimoDoc=" << e.ultimoDoc << '\n'
        << "ultimaCancelada=" << (e.ultimaCancelada ? 1 : 0) << '\n'
        << "ultimaSessaoFiscal=" << e.ultimaSessaoFiscal << '\n'
        << "ultimaEmissao=" << e.ultimaEmissao << '\n'
        << "certEmissao=" << e.certEmissao << '\n'
        << "certVencimento=" << e.certVencimento << '\n'
        << "rede=" << umaLinha(e.rede) << '\n'
        << "emit_xNome=" << e.emit_xNome << '\n'
        << "emit_xFant=" << e.emit_xFant << '\n'
        << "emit_xLgr=" << e.emit_xLgr << '\n'
        << "emit_nro=" << e.emit_nro << '\n'
        << "emit_xBairro=" << e.emit_xBairro << '\n'
        << "emit_xMun=" << e.emit_xMun << '\n'
        << "emit_CEP=" << e.emit_CEP << '\n'
        << "emit_IE=" << e.emit_IE << '\n'
        << "emit_IM=" << e.emit_IM << '\n'
        << "ultimoEmitido=" << e.ultimoEmitido << '\n'
        << "sessoes=";
    for (size_t i = 0; i < e.sessoes.size(); ++i)
        out << (i ? "," : "") << e.sessoes[i];
    out << '\n';
    GravarArquivo(arquivoEstado(pasta), out.str());
}

// The list in the state decides, not the presence of a file. A listed session whose file cannot be
// read gives an empty string, not nullopt.
std::optional<std::string> RespostaGuardada(const std::string& pasta, const TEstado& estado, int sessao)
{
    if (std::find(estado.sessoes.begin(), estado.sessoes.end(), sessao) == estado.sessoes.end())
        return std::nullopt;
    return LerArquivo(arquivoSessao(pasta, sessao));
}

// Writes the reply file at once but changes the session list only in memory; GravarEstado must
// follow for the reply to be found after a reload.
void GuardarResposta(const std::string& pasta, TEstado& estado, int sessao, const std::string& resposta)
{
    // A session number used again moves to the newest end, so it is listed once and its fresh file
    // is not deleted on the old entry's turn.
    estado.sessoes.erase(std::remove(estado.sessoes.begin(), estado.sessoes.end(), sessao),
                         estado.sessoes.end());
    estado.sessoes.push_back(sessao);
    GravarArquivo(arquivoSessao(pasta, sessao), resposta);
    while (estado.sessoes.size() > 100) {
        std::error_code ec;
        // The error_code form does not throw, so a file that is already gone does not stop the
        // trimming.
        fs::remove(arquivoSessao(pasta, estado.sessoes.front()), ec);
        estado.sessoes.pop_front();
    }
}

// Takes one fault per call: the first matching line is consumed and later matches stay for later
// calls, so a script plays in order.
std::optional<TFalha> TomarFalha(const std::string& pasta, std::string_view funcao)
{
    const std::string arquivo = pasta + "/controle.txt";
    const std::string conteudo = LerArquivo(arquivo);
    if (conteudo.empty())
        return std::nullopt;
    std::istringstream in(conteudo);
    std::string restante;
    std::optional<TFalha> falha;
    for (std::string linha; std::getline(in, linha);) {
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        std::istringstream campos(linha);
        std::string alvo, tipo, argumento;
        campos >> alvo >> tipo >> argumento;
        // A line with a target but no type never matches and stays in the file.
        if (!falha && !tipo.empty() && (alvo == "*" || alvo == funcao)) {
            falha = TFalha{tipo, argumento};
            continue;
        }
        if (!linha.empty())
            restante += linha + "\n";
    }
    // The file is rewritten only when a fault was taken; blank lines vanish at that point.
    if (falha)
        GravarArquivo(arquivo, restante);
    return falha;
}

std::string ArquivoEmitidos(const std::string& pasta)
{
    return pasta + "/emitidos.txt";
}

// Can be repeated without harm, as only the end of the ledger is compared: with last line A, "X\n"
// becomes "X\nA\n", and a second call changes nothing.
void ConciliarEmitidos(const std::string& pasta, const TEstado& estado)
{
    if (estado.ultimoEmitido.empty())
        return;
    const std::string arquivo = ArquivoEmitidos(pasta);
    const std::string livro = LerArquivo(arquivo);
    const std::string linha = estado.ultimoEmitido + "\n";
    if (livro.size() >= linha.size() && livro.compare(livro.size() - linha.size(), linha.size(), linha) == 0)
        return;
    // One write of a whole line in append mode: a line is either there or not.
    std::string texto = linha;
    // An unfinished last line is closed first, or the new line would be joined to it.
    if (!livro.empty() && livro.back() != '\n')
        texto.insert(0, "\n");
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        throw std::runtime_error("não foi possível gravar " + arquivo);
    const ssize_t escritos = ::write(fd, texto.data(), texto.size());
    ::close(fd);
    // After a short write the ledger does not end with the full line, so the next call appends it
    // again.
    if (escritos != static_cast<ssize_t>(texto.size()))
        throw std::runtime_error("não foi possível gravar " + arquivo);
}

void Registrar(const std::string& pasta, const std::string& linha)
{
    const std::string agora = AgoraCompacto();
    // Cuts the fixed-width stamp by position: 20240305140709 becomes "05/03/2024 14:07:09".
    const std::string carimbo = agora.substr(6, 2) + "/" + agora.substr(4, 2) + "/" + agora.substr(0, 4) +
                                " " + agora.substr(8, 2) + ":" + agora.substr(10, 2) + ":" +
                                agora.substr(12, 2);
    fs::create_directories(pasta);
    std::ofstream out(pasta + "/log.txt", std::ios::binary | std::ios::app);
    out << carimbo << " - " << linha << "\r\n";
}

std::string LerLog(const std::string& pasta)
{
    return LerArquivo(pasta + "/log.txt");
}

} // namespace satemulador
