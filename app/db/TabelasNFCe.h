#pragma once
// The terminal database's NFC-e numbering tables (NFCE_NUMEROS, the draws;
// NFCE_INUTILIZACOES, the voided ranges; NFCE_PENDENCIAS and its generator,
// the ledger of keys and numbers left to settle) and the checkout's own
// PARCELAMENTOS (the instalment plans as made) and CLIENTES_ANTES_CREDITO (a
// sale's client before its credit), as terminal_schema.sql
// creates them. A terminal database made before they existed gets them here:
// every terminal's start-up, whatever its mode, runs AtualizarTabelasNFCe
// before anything draws a number.

#include <QSqlDatabase>

// Creates whichever of the tables, their indexes, the generator and the
// columns added since (NFCE_INUTILIZACOES.RESULTADO,
// NFCE_PENDENCIAS.JUSTIFICATIVA) the database lacks, each
// committed on its own; does nothing when all are there.
// Raises EBancoDados naming the object that could not be created.
void AtualizarTabelasNFCe(QSqlDatabase terminal);

// The columns the main database gained since (CAIXA_DEVOLUCAO_EXCLUSAO's
// IDVENDA, IDCAIXA, VALOR_CARTAOCREDITO and VALOR_CARTAODEBITO), added to an
// older one the same way; the back office's columns stay as they are.
void AtualizarTabelasPrincipal(QSqlDatabase principal);
