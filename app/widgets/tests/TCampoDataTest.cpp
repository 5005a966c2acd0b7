#include "TCampoData.h"

#include <gtest/gtest.h>

namespace
{

// The forms a typed date is read in; anything else is no date, never a guess.
TEST(TCampoData, LerData)
{
    const struct {
        const char* nome;
        const char* texto;
        QDate data;
    } casos[] = {
        {"ComBarras", "14/12/2026", QDate(2026, 12, 14)},
        {"SemBarras", "14122026", QDate(2026, 12, 14)},
        {"DiaEMesDeUmDigito", "1/2/2026", QDate(2026, 2, 1)},
        {"EspacosEmVolta", " 01022026 ", QDate(2026, 2, 1)},
        {"AnoDeDoisDigitos", "14/12/26", QDate()},
        {"SemBarrasAnoDeDoisDigitos", "141226", QDate()},
        {"DiaQueNaoExiste", "31/02/2026", QDate()},
        {"MesTreze", "14132026", QDate()},
        {"UmaBarraSo", "14/122026", QDate()},
        {"Vazio", "", QDate()},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TCampoData::LerData(QString::fromLatin1(c.texto)), c.data) << c.nome;
}

} // namespace
