// The earlier states a received movement or sale row comes with, as a device reads them from the
// server's row: its short history when the server keeps one, else the one state before its last
// change that a server without a history serves, oldest first whatever order they came in.
#include "services/stock_service.h"
#include <gtest/gtest.h>
#include <ostream>

using namespace zolt;

namespace {

struct CasEtats {
    const char* nom;
    QVariantMap ligne;
    QList<QPair<qint64, double>> attendus;
};
void PrintTo(const CasEtats& c, std::ostream* os) { *os << c.nom; }

class EtatsAnterieursRecus : public ::testing::TestWithParam<CasEtats> {};

TEST_P(EtatsAnterieursRecus, SontLusDansLOrdreDeLeursNumeros)
{
    const CasEtats& c = GetParam();
    QList<QPair<qint64, double>> lus;
    for (const auto& e : StockService::etatsAnterieursRecus(c.ligne)) lus.append({e.numero, e.effet});
    EXPECT_EQ(lus, c.attendus);
}

const QVariantMap avantSeul{{"_num_avant", 15}, {"_effet_avant", -1.0}};

INSTANTIATE_TEST_SUITE_P(
    Servis, EtatsAnterieursRecus,
    ::testing::Values(
        CasEtats{"historique_en_texte", {{"_etats_avant", "[[2,-5.0],[7,-4.0],[11,-3.0]]"}, {"_num_avant", 11}, {"_effet_avant", -3.0}},
                 {{2, -5.0}, {7, -4.0}, {11, -3.0}}},
        CasEtats{"historique_en_liste", {{"_etats_avant", QVariantList{QVariantList{2, -5.0}, QVariantList{7, 0.0}}}}, {{2, -5.0}, {7, 0.0}}},
        CasEtats{"historique_dans_le_desordre", {{"_etats_avant", "[[11,-3],[2,-5],[7,-4]]"}}, {{2, -5.0}, {7, -4.0}, {11, -3.0}}},
        CasEtats{"paires_illisibles_laissees", {{"_etats_avant", "[[2],[\"x\",1],[-1,2],[3,-1.5],5]"}}, {{3, -1.5}}},
        CasEtats{"sans_historique_l_etat_avant_le_dernier_changement", avantSeul, {{15, -1.0}}},
        CasEtats{"historique_vide_l_etat_avant_le_dernier_changement",
                 [] {
                     QVariantMap l = avantSeul;
                     l.insert("_etats_avant", "[]");
                     return l;
                 }(),
                 {{15, -1.0}}},
        CasEtats{"rien_de_servi", {{"_num", 19}}, {}}),
    [](const ::testing::TestParamInfo<CasEtats>& i) { return std::string(i.param.nom); });

}
