/*
 * Reads the tax figures of a product or its classification from the main database and writes
 * nothing. GetIBPT finds one row of rates by NCM and EX-TIPI. The two product look-ups parse the
 * code as an integer and read the product row first; CarregarCompraItemFiscal then follows the
 * manufacturer code to the latest purchase, and CNPJFabricanteProduto follows the supplier number
 * to a client record. A missing row is an ordinary result: false, nothing or an empty text.
 */
#include "DadosFiscaisItem.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "Cadastros.h"
#include "ComandoDireto.h"
#include "PersistenciaSql.h"
#include "ZURoText.h"

using namespace persistencia;

namespace
{

// Purchase amount per unit; a purchase row of quantity 0 has no unit amount.
Money porUnidade(const QVariant& valor, Money quantidade)
{
    return quantidade.IsZero() ? Money() : dinheiro(valor).DivideBy(quantidade);
}

// The product code as an integer, when the text is one.
std::optional<int> codigoInteiro(const QString& codigo)
{
    bool ok = false;
    // Surrounding spaces and leading zeros are accepted, so " 0042 " gives 42. An empty text,
    // letters or a number beyond the int range give nothing, and both callers then return before
    // running any SQL.
    const int valor = codigo.trimmed().toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return valor;
}

// One text serves both preparations and GetIBPT itself, so what is prepared ahead is exactly what
// runs later. COALESCE is needed because a NULL column never equals a bound value, not even ''.
constexpr const char* kSqlIBPT =
    "SELECT * FROM CAD_IBPT WHERE CAD_IBPT.ID = ? AND COALESCE(CAD_IBPT.EXTIPI, '') = ?";

} // namespace

void TIBPTRecord::Preparar(const QSqlDatabase& principal)
{
    QSqlQuery q(aberta(principal));
    preparar(q, kSqlIBPT, "GetIBPT");
}

void TIBPTRecord::PrepararDireto(const QSqlDatabase& principal)
{
    prepararComandosDiretos(principal, {kSqlIBPT}, "GetIBPT");
}

// A record reused for several items needs this between look-ups: without it, an item whose NCM has
// no row would keep the previous item's rates.
void TIBPTRecord::Limpar()
{
    NCM.clear();
    EXTIPI.clear();
    ALiquotaFederal = Money::FromUnits(0);
    AliquotaEstadual = Money::FromUnits(0);
    AliquotaMunicipal = Money::FromUnits(0);
}

bool TIBPTRecord::GetIBPT(const QSqlDatabase& principal, const QString& ncm, const QString& extipi,
                          int origem)
{
    TComando c(principal, kSqlIBPT, "GetIBPT");
    // A product without EX-TIPI may hold NULL or '': both mean "none".
    c.executar({ncm, extipi.isNull() ? QString("") : extipi});
    if (!c.proxima()) {
        return false;
    }
    const QSqlRecord q = c.registro();
    NCM = texto(q.value("ID")).trimmed();
    EXTIPI = texto(q.value("EXTIPI")).trimmed();
    AliquotaEstadual = dinheiro(q.value("ALIQ_ESTADUAL"));
    AliquotaMunicipal = dinheiro(q.value("ALIQ_MUNICIPAL"));
    // Origin 3 takes ALIQ_NACIONAL and origin 1 takes ALIQ_IMPORTADO; an unknown or negative
    // origin also falls to the imported rate.
    switch (origem) {
    case 0:
    case 3:
    case 4:
    case 5:
        ALiquotaFederal = dinheiro(q.value("ALIQ_NACIONAL"));
        break;
    default:
        ALiquotaFederal = dinheiro(q.value("ALIQ_IMPORTADO"));
        break;
    }
    return true;
}

TDadosFiscaisItem::TDadosFiscaisItem(QSqlDatabase principal) : principal_(std::move(principal)) {}

std::optional<TCompraItemFiscal>
TDadosFiscaisItem::CarregarCompraItemFiscal(const QString& codigoProduto) const
{
    const auto codigo = codigoInteiro(codigoProduto);
    if (!codigo) {
        return std::nullopt;
    }
    QString fabricante;
    {
        // The inner block destroys this query before the next one runs, which ends the transaction
        // its SELECT holds open.
        QSqlQuery q(aberta(principal_));
        preparar(q, "SELECT FIRST 1 CODIGO, CODIGO_FABRICANTE FROM CAD_PRODUTOS WHERE CODIGO=:IDCODIGO",
                 "CarregarCompraItemFiscal");
        q.bindValue(":IDCODIGO", *codigo);
        executar(q, "CarregarCompraItemFiscal");
        if (q.next()) {
            fabricante = texto(q.value("CODIGO_FABRICANTE"));
        }
    }
    // Without a manufacturer code no purchase belongs to the product (an
    // empty code would match unrelated purchases that carry none).
    if (fabricante.trimmed().isEmpty()) {
        return std::nullopt;
    }

    QSqlQuery q(aberta(principal_));
    // The product is tested twice: inside, to find its own latest date, and outside, to keep out
    // other products bought on that date. The single bindValue fills both places of :SPRODUTO.
    preparar(q,
             "SELECT FIRST 1 * FROM COMPRAS_ITENS WHERE DATAENTRADA=(SELECT MAX(DATAENTRADA) "
             "FROM COMPRAS_ITENS WHERE PRODUTO=:SPRODUTO) AND PRODUTO=:SPRODUTO",
             "CarregarCompraItemFiscal");
    q.bindValue(":SPRODUTO", fabricante);
    executar(q, "CarregarCompraItemFiscal");
    if (!q.next()) {
        return std::nullopt;
    }
    TCompraItemFiscal c;
    c.ID = inteiro(q.value("CODIGO"));
    c.CodFabricante = texto(q.value("PRODUTO"));
    c.Descricao = texto(q.value("DESCRICAO"));
    // The quantity must be read before the amounts below, which porUnidade divides by it. With 4
    // units, a VBCST of 50.00 becomes 12.50, while percentages such as PICMSST are copied
    // unchanged.
    c.QTDE = dinheiro(q.value("QUANTIDADE"));
    c.PICMS = dinheiro(q.value("ICMS"));
    c.VICMS = porUnidade(q.value("ICMS_VALOR"), c.QTDE);
    c.PREDBCST = dinheiro(q.value("PREDBCST"));
    c.VBCST = porUnidade(q.value("VBCST"), c.QTDE);
    c.PICMSST = dinheiro(q.value("PICMSST"));
    c.VICMSST = porUnidade(q.value("VICMSST"), c.QTDE);
    c.PST = dinheiro(q.value("PST"));
    c.VBCSTRet = porUnidade(q.value("VBCSTRET"), c.QTDE);
    c.VICMSSTRet = porUnidade(q.value("VICMSSTRET"), c.QTDE);
    c.VICMSSubstituto = porUnidade(q.value("VICMSSUBSTITUTO"), c.QTDE);
    c.PREDBCEfet = dinheiro(q.value("PREDBCEFET"));
    c.VBCEfet = porUnidade(q.value("VBCEFET"), c.QTDE);
    c.PICMSEfet = dinheiro(q.value("PICMSEFET"));
    c.VICMSEfet = porUnidade(q.value("VICMSEFET"), c.QTDE);
    return c;
}

QString TDadosFiscaisItem::CNPJFabricanteProduto(const QString& codigoProduto) const
{
    const auto codigo = codigoInteiro(codigoProduto);
    if (!codigo) {
        return QString("");
    }
    // Stays 0 when the product has no row, and the client look-up below then runs with 0.
    int fornecedor = 0;
    {
        QSqlQuery q(aberta(principal_));
        preparar(q, "SELECT FORNECEDOR, CODIGO_FABRICANTE FROM CAD_PRODUTOS WHERE CODIGO=:IDCODIGO",
                 "CNPJFabricanteProduto");
        q.bindValue(":IDCODIGO", *codigo);
        executar(q, "CNPJFabricanteProduto");
        if (q.next()) {
            fornecedor = inteiro(q.value("FORNECEDOR"));
        }
    }
    // Only the digits are kept, so a stored "12.345.678/0001-90" comes back as "12345678000190".
    const QString documento = TCadastros(principal_).CampoCliente(fornecedor, "CPF_CNPJ");
    return QString::fromStdString(KeepDigits(documento.toStdString()));
}
