#pragma once
// What the configuration window edits, without its widgets: the terminal's
// single CONFIGURACAO row, the order-import keys of the INI file, the receipt
// printer lists and the reload of the running checkout after a save.
//
// TConfigurarSistema reads the row once (Abrir) and keeps each column's stored
// value as text next to the value the operator gave it. Numbers are shown and
// typed Brazilian style ("2,5"). Gravar writes only the columns whose text
// changed, all in one UPDATE (the row has no key), or INSERTs the row when the
// table had none; an untouched row writes nothing. A stored value that no
// choice offers is kept unless the operator picks another.
//
// Used from the user-interface thread only.

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TContextoPrincipal;

// How a field shows its column.
enum class TTipoCampoConfig {
    Texto,   // free text (numbers included)
    Escolha, // a list of labels, each with the value stored
    SimNao,  // check box stored "SIM" / "NAO"
};

struct TOpcaoConfig {
    const char* Rotulo;
    const char* Valor;
};

// A changed column whose text the column does not take, and why.
struct TRecusaConfig {
    QString Coluna;
    QString Mensagem; // "'…' não é um valor válido para …"
};

struct TCampoConfig {
    const char* Coluna;
    TTipoCampoConfig Tipo = TTipoCampoConfig::Texto;
    std::vector<TOpcaoConfig> Opcoes; // Escolha only, in the list's order
};

class TConfigurarSistema
{
  public:
    // Every column the window binds, with its choices.
    static const std::vector<TCampoConfig>& Campos();
    static const TCampoConfig* Campo(const QString& coluna);
    // Position of the stored value among the field's choices; -1 when none
    // offers it (the window then shows the value as it is).
    static int IndiceOpcao(const TCampoConfig& campo, const QString& valor);

    // The configuration-database connection must outlive the object.
    explicit TConfigurarSistema(QSqlDatabase conexao);

    // "SELECT * FROM CONFIGURACAO": the first row, or a new one with IDPAIS
    // 1058 and NOMEPAIS "BRASIL". Reads DANFEREPORT into FTipoDANFE. Raises
    // EBancoDados with the database's message.
    void Abrir();
    bool Novo() const { return FNovo; }
    QString FTipoDANFE;

    // The column's current text (empty for NULL).
    QString Valor(const QString& coluna) const;
    // The operator's new text for the column.
    void Definir(const QString& coluna, const QString& texto);
    // Columns whose text differs from the row's, in the order they were changed.
    QStringList Alteradas() const;
    // Drops the pending changes.
    void Cancelar();
    // The first changed column the row would not take: a number that does
    // not read, an integer beyond its column's type, a rate (the decimal
    // columns) outside 0 to 100 or with more than four decimals. A column
    // left untouched is never refused, whatever it holds.
    std::optional<TRecusaConfig> Recusada() const;
    // Writes the changed columns in one statement and commits; nothing when
    // none changed (and the row exists). Raises EZURoException with the
    // database's message (the changes stay pending) or with Recusada()'s
    // before anything is written. Returns whether a statement ran.
    bool Gravar();

  private:
    QSqlDatabase FConexao;
    bool FNovo = false;
    std::map<QString, QString> FOriginal; // NULL reads as ""
    std::map<QString, QString> FAtual;
    std::map<QString, int> FTipos; // QMetaType id of each column
    QStringList FOrdem;
};

// --- order import: INI section DBIMPORTA ---
struct TConfigImportacao {
    QString Caminho;  // CAMINHODB, default empty
    bool Usar = true; // USARIMPORTACAO read as a Boolean, default true
};
TConfigImportacao LerConfigImportacao();
// Writes CAMINHODB and USARIMPORTACAO ("1"/"0"); a key already holding the
// value is left alone, so the rest of the file keeps every byte.
void GravarConfigImportacao(const TConfigImportacao& config);
// Opens the database at the typed path on a connection of its own (user
// sysdba) and closes it again. Returns whether it opened.
bool TestarConexaoImportacao(const QString& caminho);

// --- receipt printer lists ---
// The 14 dialect names in their order.
QStringList ModelosImpressora();
// The serial ports found, the stored port (when not empty), "RAW:" + each
// installed printer, then the fixed examples.
QStringList PortasImpressora(const QStringList& seriais, const QString& armazenada,
                             const QStringList& impressoras);
// The examples that close the port list.
const QStringList& PortasExemplo();

// After a save: GetInformacoes, SetCertificado, NFCePreparaImpressora, the
// caption, then the NF-e component's SSL library and TLS type. A step that
// fails does not stop the others; the messages are returned in order.
QStringList RecarregarConfiguracao(TContextoPrincipal& contexto,
                                   const std::function<void()>& atualizarCaption);
