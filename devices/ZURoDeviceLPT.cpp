/*
 * Sends print data to a local file or device node with plain POSIX calls. Connecting maps the port
 * text to a path, refuses protected paths, deletes an old plain file when the owner's type is
 * dtFile, and then does an empty send, which shows that the path opens. That send and the real
 * ones go through EnviarStringNormal, which works from fpPorta, so the base class Conectar has to
 * run first. Low-level failures are thrown as std::system_error and handed to DoException by the
 * public methods.
 */
#include "ZURoDeviceLPT.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ArquivosProtegidos.h"
#include "DeviceIo.h"
#include "DevicePort.h"
#include "ZURoDevice.h"

namespace
{

bool ComecaCom(const std::string& texto, const char* prefixo)
{
    const size_t n = std::strlen(prefixo);
    if (texto.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(texto[i])) != prefixo[i])
            return false;
    return true;
}

bool Existe(const std::string& nome)
{
    struct stat st {
    };
    return ::stat(nome.c_str(), &st) == 0;
}

// A plain file: what a file port starts afresh. A device node or a FIFO is written, never
// deleted.
bool ArquivoComum(const std::string& nome)
{
    struct stat st {
    };
    return ::stat(nome.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

[[noreturn]] void ErroES(const std::string& acao, const std::string& nome, int erro)
{
    throw std::system_error(erro, std::generic_category(), acao + " " + nome);
}

} // namespace

TZURoDeviceLPT::TZURoDeviceLPT(TZURoDevice* owner) : TZURoDeviceClass(owner) {}

std::string TZURoDeviceLPT::NomeArquivo(const std::string& porta)
{
    // "FILE:/tmp/a.txt" loses its five-character prefix and gives "/tmp/a.txt"; other texts are
    // mapped whole.
    const std::string nome = ComecaCom(porta, "FILE:") ? porta.substr(5) : porta;
    return platform::MapDevicePortName(nome);
}

void TZURoDeviceLPT::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    TZURoDeviceClass::Conectar(porta, timeOutMilissegundos);
    fsTimeOut = timeOutMilissegundos;
    const std::string nome = NomeArquivo(porta);
    GravaLog("  NomeArq: " + nome);
    // Must precede the unlink below, and stands outside the try so that its own exception is not
    // wrapped a second time.
    RecusarArquivoProtegido(nome);
    try {
        if (fpOwner->DeviceType() == TZURoDeviceType::dtFile && ArquivoComum(nome)) {
            GravaLog("  DeleteFile(" + nome + ")");
            if (::unlink(nome.c_str()) != 0)
                ErroES("Não foi possível apagar", nome, errno);
        }
        EnviarStringNormal({}, false);
    } catch (const std::exception& e) {
        DoException(NomeClasseErro(e) + ": " + e.what());
    }
}

void TZURoDeviceLPT::Desconectar(bool IgnorarErros)
{
    TZURoDeviceClass::Desconectar(IgnorarErros);
}

void TZURoDeviceLPT::EnviaString(const Bytes& dados)
{
    GravaLog("  TZURoDeviceLPT.EnviaString ");
    try {
        EnviarStringNormal(dados, true);
    } catch (...) {
        DoException(std::current_exception());
    }
}

void TZURoDeviceLPT::RecusarArquivoProtegido(const std::string& nome)
{
    std::string motivo = MotivoArquivoProtegido(nome);
    if (motivo.empty() && MesmoArquivo(nome, fpOwner->ArqLOG()))
        motivo = "o log desta porta";
    if (motivo.empty())
        return;
    std::error_code ec;
    const std::filesystem::path absoluto = std::filesystem::absolute(nome, ec);
    DoException("A porta \"" + fpPorta + "\" não pode ser usada para imprimir: \"" +
                (ec ? nome : absoluto.lexically_normal().string()) + "\" é " + motivo +
                ", e a porta o apagaria. O arquivo ficou como estava.");
}

void TZURoDeviceLPT::EnviarStringNormal(const Bytes& dados, bool registrar)
{
    const std::string nome = NomeArquivo(fpPorta);
    // Repeated on each send because the owner's log path is read afresh, and done before the open
    // because O_TRUNC empties a file at once.
    RecusarArquivoProtegido(nome);
    const bool arquivo = fpOwner->DeviceType() == TZURoDeviceType::dtFile;
    // With O_NONBLOCK a write does not hang on a stalled device; the waiting is left to poll,
    // which has a limit.
    int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
    if (arquivo && Existe(nome))
        flags |= O_APPEND;
    else if (nome.rfind("/dev/", 0) != 0)
        flags |= O_CREAT | O_TRUNC; // a missing device node is an error, never a new file
    else
        flags |= O_TRUNC;
    const int fd = ::open(nome.c_str(), flags, 0644);
    if (fd < 0)
        ErroES("Não foi possível abrir", nome, errno);
    try {
        const size_t bloco = static_cast<size_t>(TamanhoBloco(dados.size()));
        // Blocks follow one another by position: 2500 bytes with a block of 1000 go as 1000, 1000
        // and 500. The block size must be positive, or the position would not advance.
        for (size_t posicao = 0; posicao < dados.size(); posicao += bloco) {
            const size_t tamanho = std::min(bloco, dados.size() - posicao);
            if (registrar)
                GravaLog("  BytesToSend:" + std::to_string(tamanho));
            // A printer that is off stops taking bytes: give up after the time-out.
            const long long limite = platform::MonotonicMs() + std::max(fsTimeOut, 1);
            size_t escrito = 0;
            while (escrito < tamanho) {
                pollfd p{fd, POLLOUT, 0};
                // The limit covers the whole block and partial writes do not extend it. Once it
                // has passed, poll gets 0, a last look without waiting, since a negative value
                // would wait for ever.
                const long long resta = limite - platform::MonotonicMs();
                const int pronto = ::poll(&p, 1, resta > 0 ? static_cast<int>(resta) : 0);
                if (pronto < 0 && errno != EINTR)
                    ErroES("Erro ao escrever em", nome, errno);
                if (pronto == 0)
                    ErroES("Tempo esgotado ao escrever em", nome, ETIMEDOUT);
                if (pronto < 0)
                    continue;
                // The call may take only part of the block: if 600 of 1000 bytes go, the next
                // round sends the remaining 400 from there. EAGAIN and EINTR lead back to poll.
                const ssize_t n = ::write(fd, dados.data() + posicao + escrito, tamanho - escrito);
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    ErroES("Erro ao escrever em", nome, errno);
                if (n > 0)
                    escrito += static_cast<size_t>(n);
            }
            PausaEntreBlocos();
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}
