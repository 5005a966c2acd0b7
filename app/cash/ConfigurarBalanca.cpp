/*
 * Links a settings screen to a scale: values travel as text from the INI file to Campos and from
 * there to the device. Carregar fills Campos and configures the scale, and Ativar applies the
 * fields again before it switches the scale on. A weight comes back through AoLerPeso, which
 * prepares the texts to show. The Habilitado flags say which actions are on offer, and Alterado
 * tells the screen to refresh.
 */
#include "ConfigurarBalanca.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <QFileInfo>

#include "AppGetConnect.h"
#include "IniFile.h"
#include "ZURoFiles.h"

namespace
{

std::string Utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

QString DeUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

TConfigurarBalanca::TConfigurarBalanca(std::unique_ptr<IZURoBAL> balanca, QString arqLogBalanca,
                                       QString arqLogPorta)
    : FBalanca(std::move(balanca)), FArqLogBalanca(std::move(arqLogBalanca)),
      FArqLogPorta(std::move(arqLogPorta))
{
    Esperar = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    AbrirArquivo = [](const QString& arquivo) { OpenWithShell(Utf8(arquivo)); };
    // The callback holds a raw this, which is why the destructor removes it.
    FBalanca->SetOnLePeso([this](double peso, const QByteArray& resposta) { AoLerPeso(peso, resposta); });
}

TConfigurarBalanca::~TConfigurarBalanca()
{
    // The callback goes first, so a weight arriving during Desativar does not reach an object
    // being destroyed. An exception leaving a destructor would end the program, hence the empty
    // catch.
    try {
        FBalanca->SetOnLePeso(nullptr);
        FBalanca->Desativar();
    } catch (...) {
    }
}

// The position in the list equals the enum value, since the loop casts i directly.
QStringList TConfigurarBalanca::Modelos()
{
    QStringList r;
    for (int i = 0; i < TZURoBALModeloCount; ++i) {
        const std::string_view nome = NomeModeloBalanca(static_cast<TZURoBALModelo>(i));
        r << QString::fromLatin1(nome.data(), static_cast<qsizetype>(nome.size()));
    }
    return r;
}

QStringList TConfigurarBalanca::Portas()
{
    QStringList r;
    for (int i = 1; i <= 8; ++i)
        r << QStringLiteral("COM%1").arg(i);
    return r;
}

QStringList TConfigurarBalanca::Bauds()
{
    return {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600"};
}

// Readable bytes appear as themselves, others as # and the decimal code, each followed by a space:
// the bytes 2, 49, 53, 3 become "#2 1 5 #3 ". Double quote, apostrophe and backquote lie outside
// the ranges and show as #34, #39 and #96.
QString TConfigurarBalanca::RespostaLegivel(const QByteArray& resposta)
{
    QString r;
    for (const char ch : resposta) {
        // Going through unsigned char keeps high bytes positive where char is signed: 0xFF gives
        // 255, not -1.
        const int c = static_cast<unsigned char>(ch);
        const bool legivel = c == ' ' || c == '!' || (c >= '#' && c <= '&') || (c >= '(' && c <= '_') ||
                             (c >= 'a' && c <= '~');
        if (legivel)
            r += QChar(c) + QStringLiteral(" ");
        else
            r += QStringLiteral("#%1 ").arg(c);
    }
    return r;
}

QString TConfigurarBalanca::MensagemLeitura(double peso, const QString& atual)
{
    if (peso > 0)
        return QStringLiteral("Leitura OK !");
    // Zero and below are treated as status codes. The cast drops the fraction, so -0.5 lands on 0;
    // an unlisted code leaves the current message standing.
    switch (static_cast<int>(peso)) {
    case -10:
        return QStringLiteral("Sobrepeso !");
    case -2:
        return QStringLiteral("Peso Negativo !");
    case -1:
        return QStringLiteral("Peso Instavel ! \r\nTente Nova Leitura");
    case 0:
    case -9: // no answer within the time-out: the scale's own code for it
        return QStringLiteral("TimeOut !\r\nColoque o produto sobre a Balança!");
    default:
        return atual;
    }
}

// Spaces around the number are accepted; empty text or 96x gives padrao.
int TConfigurarBalanca::Inteiro(const QString& texto, int padrao)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : padrao;
}

void TConfigurarBalanca::Processar()
{
    if (ProcessarMensagens)
        ProcessarMensagens();
}

void TConfigurarBalanca::Alterado()
{
    if (OnAlterado)
        OnAlterado();
}

void TConfigurarBalanca::Carregar()
{
    const QString caminho = CaminhoIni();
    // A missing file is first written from the current Campos and then read back like an existing
    // one.
    if (!QFileInfo::exists(caminho)) {
        Salvar();
        if (Esperar)
            Esperar(500);
    }
    const platform::TIniFile ini(Utf8(caminho));
    Campos.Modelo = DeUtf8(ini.ReadString("BALANCA", "Modelo", "balNenhum")).trimmed();
    Campos.Porta = DeUtf8(ini.ReadString("BALANCA", "Porta", "COM1")).trimmed();
    Campos.TimeOut = QString::number(ini.ReadInteger("BALANCA", "TimeOut", 2000));
    Campos.Baud = QString::number(ini.ReadInteger("BALANCA", "Baudrate", 4800));
    Campos.Mascara = DeUtf8(ini.ReadString("BALANCA", "MascaraBalanca", "2CCCC0TTTTTTDV")).trimmed();
    ConfigurarBalanca();
    FBalanca->SetArqLOG(FArqLogBalanca);
    FBalanca->Device().SetArqLOG(FArqLogPorta);
    Alterado();
}

void TConfigurarBalanca::Salvar()
{
    platform::TIniFile ini(Utf8(CaminhoIni()));
    ini.WriteString("BALANCA", "Modelo", Utf8(Campos.Modelo.trimmed()));
    ini.WriteString("BALANCA", "Porta", Utf8(Campos.Porta.trimmed()));
    ini.WriteInteger("BALANCA", "TimeOut", Inteiro(Campos.TimeOut, 2000));
    ini.WriteInteger("BALANCA", "Baudrate", Inteiro(Campos.Baud, 4800));
    ini.WriteString("BALANCA", "MascaraBalanca", Utf8(Campos.Mascara.trimmed()));
}

void TConfigurarBalanca::ConfigurarBalanca()
{
    const std::optional<TZURoBALModelo> modelo = ModeloBalancaPorNome(Utf8(Campos.Modelo.trimmed()));
    // A name that matches no model selects balNenhum instead of raising an error.
    FBalanca->SetModelo(modelo.value_or(TZURoBALModelo::balNenhum));
    FBalanca->Device().SetBaud(Inteiro(Campos.Baud, 4800));
    FBalanca->SetPorta(Campos.Porta.trimmed());
    FBalanca->Device().SetPorta(Campos.Porta.trimmed());
    // Milliseconds become whole seconds: 2500 gives 2, and 500 gives 0, which max lifts to 1.
    // LerPeso passes its time-out undivided.
    FBalanca->Device().SetTimeOut(std::max(1, Inteiro(Campos.TimeOut, 2000) / 1000));
}

void TConfigurarBalanca::Ativar()
{
    // Switches off a scale that may still be active before its port and speed are changed.
    FBalanca->Desativar();
    ConfigurarBalanca();
    ConfiguracoesHabilitadas = false;
    AtivarHabilitado = false;
    DesativarHabilitado = true;
    LerPesoHabilitado = true;
    Alterado();
    FBalanca->SetMonitorarBalanca(Monitorar);
    FBalanca->Ativar();
    Processar();
}

void TConfigurarBalanca::Desativar()
{
    ConfiguracoesHabilitadas = true;
    AtivarHabilitado = true;
    DesativarHabilitado = false;
    LerPesoHabilitado = false;
    Alterado();
    FBalanca->Desativar();
}

void TConfigurarBalanca::LerPeso()
{
    // Processar may let the screen handle a second click during a reading; that nested call
    // returns here.
    if (FLendo)
        return;
    const int tempo = Inteiro(Campos.TimeOut, 2000);
    const bool ativar = AtivarHabilitado, desativar = DesativarHabilitado;
    FLendo = true;
    AtivarHabilitado = DesativarHabilitado = LerPesoHabilitado = false;
    Alterado();
    // Used on the normal and the failing path, so an exception does not leave the actions
    // disabled. The two activation flags get their earlier values back, while LerPesoHabilitado
    // becomes true.
    const auto restaurar = [&] {
        FLendo = false;
        AtivarHabilitado = ativar;
        DesativarHabilitado = desativar;
        LerPesoHabilitado = true;
        Alterado();
    };
    try {
        Processar();
        FBalanca->LePeso(tempo);
        Processar();
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
}

void TConfigurarBalanca::SetMonitorar(bool monitorar)
{
    // Kept as well as sent, because Ativar sends it again.
    Monitorar = monitorar;
    FBalanca->SetMonitorarBalanca(monitorar);
}

void TConfigurarBalanca::AoLerPeso(double peso, const QByteArray& resposta)
{
    // Three decimals and a comma: 0.35 becomes 0,350.
    PesoLido = QString::number(peso, 'f', 3).replace('.', ',');
    Resposta = RespostaLegivel(resposta);
    // The message is chosen from the scale's UltimoPesoLido, not from peso; the old text goes in
    // as the fallback.
    Mensagem = MensagemLeitura(FBalanca->UltimoPesoLido(), Mensagem);
    Alterado();
}

void TConfigurarBalanca::LerArquivo()
{
    if (AbrirArquivo)
        AbrirArquivo(FArqLogBalanca);
}

void TConfigurarBalanca::Fechar()
{
    // Unlike Desativar, this leaves the flags as they are and does not call Alterado.
    FBalanca->Desativar();
}
