#pragma once
// What the scale set-up window does, without its widgets: the BALANCA keys of
// the back office's INI file (Modelo, Porta, TimeOut, Baudrate,
// MascaraBalanca) loaded into the fields and saved from them, and a test of
// the scale with a scale component of the window's own: activate, read on
// demand or let it monitor, show each reading (weight, the raw answer made
// readable, a message by its code). The window (TFrmConfigurarBalanca)
// mirrors the fields and the enabled states and calls these operations.
//
// The time-out field is in milliseconds: the scale's port gets
// max(1, ms / 1000) seconds, the reading the milliseconds themselves.
// While a reading runs, "Ler Peso", "Ativar" and "Desativar" are disabled, so
// letting window messages run cannot start a second reading inside it.
//
// User-interface thread only.

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "ServicosDispositivos.h"

class TConfigurarBalanca
{
  public:
    // The field texts, as the window shows them. The window's own defaults.
    struct TCampos {
        QString Modelo = QStringLiteral("balNenhum");
        QString Porta = QStringLiteral("COM1");
        QString TimeOut = QStringLiteral("2000");
        QString Baud = QStringLiteral("9600");
        QString Mascara = QStringLiteral("2CCCC0TTTTTTDV");
    };

    // arqLogBalanca and arqLogPorta: the main window's scale and port log files.
    TConfigurarBalanca(std::unique_ptr<IZURoBAL> balanca, QString arqLogBalanca, QString arqLogPorta);
    // Deactivates the scale.
    ~TConfigurarBalanca();
    TConfigurarBalanca(const TConfigurarBalanca&) = delete;
    TConfigurarBalanca& operator=(const TConfigurarBalanca&) = delete;

    static QStringList Modelos();
    static QStringList Portas();
    static QStringList Bauds();
    // Every printable character followed by a blank; the others (control
    // characters, '"', '\'', '`' and codes above 126) as "#code ".
    static QString RespostaLegivel(const QByteArray& resposta);
    // The message for a reading; `atual` when the code has none.
    static QString MensagemLeitura(double peso, const QString& atual);
    // The text as a whole number, `padrao` when it is not one.
    static int Inteiro(const QString& texto, int padrao);

    // Showing: creates the INI file from the fields when it is missing (then
    // waits 500 ms), reads the keys into the fields, sets up the scale.
    void Carregar();
    // "Ok": writes the fields to the INI file.
    void Salvar();
    void Ativar();
    void Desativar();
    void LerPeso();
    void SetMonitorar(bool monitorar);
    // "Ler Arquivo...": the scale's log file with its associated program.
    void LerArquivo();
    // Closing, however it happens.
    void Fechar();

    TCampos Campos;
    bool Monitorar = false;
    // Enabled states of the settings and of the three test buttons.
    bool ConfiguracoesHabilitadas = true;
    bool AtivarHabilitado = true;
    bool LerPesoHabilitado = false;
    bool DesativarHabilitado = false;
    // The test area.
    QString PesoLido;
    QString Resposta;
    QString Mensagem;
    // The log label.
    QString ArqLog() const { return FArqLogBalanca; }

    // Lets pending window messages run; called around activation and reading.
    std::function<void()> ProcessarMensagens;
    // Called after every change the window must show.
    std::function<void()> OnAlterado;
    // The pause after creating the INI file; tests replace it.
    std::function<void(int ms)> Esperar;
    // Opens a file with its program; tests replace it.
    std::function<void(const QString& arquivo)> AbrirArquivo;

    IZURoBAL& Balanca() { return *FBalanca; }

  private:
    void AoLerPeso(double peso, const QByteArray& resposta);
    void ConfigurarBalanca();
    void Processar();
    void Alterado();

    std::unique_ptr<IZURoBAL> FBalanca;
    QString FArqLogBalanca;
    QString FArqLogPorta;
    bool FLendo = false;
};
