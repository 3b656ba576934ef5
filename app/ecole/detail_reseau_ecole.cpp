// The learner's fees of the current school year on the local network's learners screens: the
// school fee and each fee type of the branch, due, paid and balance, and their PDF.
#include "components/barre_message.h"
#include "ecole/apprenants_reseau_screen.h"
#include "ecole/detail_frais.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Adds up the learner's sales rows with status '0' for one fee category. The school year is
// matched against the operation column, and COALESCE turns the null sum of no matching rows into
// 0. The bound values must keep the order of the question marks.
double sommePaye(const QString& code, const QString& categorie, const QString& annee, const QString& idm, const QString& idsuc)
{
    return bdd()
        .db()
        .scalaire(QStringLiteral("SELECT COALESCE(SUM(tot_pv), 0) FROM ventes WHERE barcode = ? AND status = '0' AND id_categorie = ? AND operation = ? "
                                 "AND idm = ? AND id_suc = ?"),
                  {code, categorie, annee, idm, idsuc})
        .toDouble();
}

}

// Builds the lines directly from the database, synchronously, with one payment query per line. The
// year narrows the payments only; the amounts due are read without it. The currency is left empty
// on these lines, so their consumers add everything into a single total.
QList<LigneDetailFrais> detailsFraisReseau(const QString& idm, const QString& idsuc, const QString& annee, const QString& code)
{
    QList<LigneDetailFrais> lignes;
    const Lignes apprenant =
        bdd().rawQuery(QStringLiteral("SELECT tot_frais FROM apprenants WHERE code = ? AND idm = ? AND id_suc = ? LIMIT 1"), {code, idm, idsuc});
    // An unknown learner loses only the school fee line; the branch's fee types below are still
    // listed, so the result can be non-empty for a code that matches nobody.
    if (!apprenant.isEmpty())
        lignes << LigneDetailFrais{QStringLiteral("Frais scolaire"), EcoleDataService::_d(apprenant.first().value(QStringLiteral("tot_frais"))),
                                   sommePaye(code, QStringLiteral("FRSC"), annee, idm, idsuc), {}};
    // Fee types with status '0' are listed even when nothing was paid on them, with 0 paid and the
    // full amount as balance.
    for (const auto& f : bdd().rawQuery(QStringLiteral("SELECT code, nom, montant FROM fraisAutres WHERE idm = ? AND id_suc = ? AND status = '0'"),
                                        {idm, idsuc}))
        lignes << LigneDetailFrais{texteEcole(f, "nom"), EcoleDataService::_d(f.value(QStringLiteral("montant"))),
                                   sommePaye(code, texteEcole(f, "code"), annee, idm, idsuc), {}};
    return lignes;
}

// Lays out the title bar, the learner and branch details, the fee table and the print date, in
// that order, and returns the finished PDF bytes. It works from the lines it is given and does not
// read the fees again.
QByteArray rapportDetailFraisReseau(const QList<LigneDetailFrais>& lignes, const QVariantMap& apprenant)
{
    const EnteteRapportEcole e = EnteteRapportEcole::lire();
    DocumentPdf doc = documentRapportEcole();
    _pdfTitleBar(doc, e.entreprise, e.succursale, QStringLiteral("Détail des frais"));
    PairesRapport infos;
    infos.append(qMakePair(QStringLiteral("Apprenant"), nomCompletReseau(apprenant)));
    infos.append(qMakePair(QStringLiteral("Code"), texteEcole(apprenant, "code")));
    infos.append(qMakePair(QStringLiteral("Classe"), texteEcole(apprenant, "classe")));
    infos.append(qMakePair(QStringLiteral("Adresse"), e.adresse));
    infos.append(qMakePair(QStringLiteral("Téléphone"), e.telephone));
    infos.append(qMakePair(QStringLiteral("Agent"), e.agent));
    infos.append(qMakePair(QStringLiteral("Date"), heureRapportEcole()));
    _pdfInfoBlock(doc, infos);
    QList<QStringList> rangs;
    double du = 0, paye = 0;
    for (const auto& l : lignes) {
        // A line without an amount due counts as 0, so its payment shows as a negative balance.
        const double a = l.totalAPayer.value_or(0);
        rangs << QStringList{l.libelle, montantEcole(a), montantEcole(l.totalPaye), montantEcole(a - l.totalPaye)};
        du += a;
        paye += l.totalPaye;
    }
    // The total is an ordinary last row of the table. Lines of 100 due with 40 paid and 50 due
    // with 50 paid give 150, 90 and 60.
    rangs << QStringList{QStringLiteral("TOTAL"), montantEcole(du), montantEcole(paye), montantEcole(du - paye)};
    QHash<int, Qt::Alignment> droite;
    // The three amount columns, 1 to 3, are right-aligned; the label column is not in the map.
    for (int i = 1; i < 4; ++i) droite.insert(i, Qt::AlignRight);
    _pdfTable(doc, rangs, {QStringLiteral("Libellé"), QStringLiteral("À payer"), QStringLiteral("Payé"), QStringLiteral("Solde")}, 10, droite, {3, 2, 2, 2});
    _pdfInfoBlock(doc, {qMakePair(QStringLiteral("Date d'impression"), Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")))});
    return doc.construire(QStringLiteral("Détail des frais"));
}

// There is no co_await in the body, so the reading and the building of the dialog finish before
// the call returns. open() does not block, so the dialog outlives this function and must own or
// copy what it uses later.
QCoro::Task<> ApprenantsReseauScreen::_showDetailBottomSheet(QVariantMap apprenant)
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc")), annee = p.texte(QStringLiteral("annee"));
    QList<LigneDetailFrais> lignes;
    // Tells a failed read from a successful one; both a failure and an empty list end in the same
    // "Aucun frais trouvé" dialog, which has no table and no print button.
    bool lu = true;
    try {
        lignes = detailsFraisReseau(idm, idsuc, annee, texteEcole(apprenant, "code"));
    } catch (const std::exception&) {
        lu = false;
    }
    auto* d = new QDialog(this);
    // Nothing keeps a pointer to the dialog, so it deletes itself when closed, along with the
    // widgets parented to it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("detailFrais"));
    const QString titre = QStringLiteral("Détails des frais - ") + texteEcole(apprenant, "nom") + QLatin1Char(' ') + texteEcole(apprenant, "postnom");
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    // 70% of the window's height with a floor of 320, and at least 480 wide.
    d->resize(std::max(480, width()), std::max(320, int(window()->height() * 0.7)));
    auto* l = new QVBoxLayout(d);
    if (!lu || lignes.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucun frais trouvé"), d);
        vide->setObjectName(QStringLiteral("aucunFrais"));
        vide->setAlignment(Qt::AlignCenter);
        l->addWidget(vide, 1);
        d->open();
        co_return;
    }
    l->addWidget(titreDialogueEcole(titre, d));
    // The rows are created up front, one per fee plus one for the total, because setItem needs an
    // existing row.
    auto* table = new QTableWidget(int(lignes.size()) + 1, 4, d);
    table->setObjectName(QStringLiteral("tableauFrais"));
    table->setAccessibleName(QStringLiteral("Détails des frais"));
    table->setHorizontalHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("À payer"), QStringLiteral("Payé"), QStringLiteral("Solde")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    double du = 0, paye = 0;
    // Fills one row and derives its balance from the two amounts, so fee rows and the total row
    // follow the same rule: red above 0, green otherwise. Its parameter p is the amount paid and
    // hides the preferences reference of the same name.
    const auto rang = [table](int i, const QString& libelle, double a, double p, bool total) {
        const QStringList textes{libelle, montantEcole(a), montantEcole(p), montantEcole(a - p)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(textes[c]);
            item->setTextAlignment(Qt::AlignCenter);
            if (total) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
                item->setBackground(QColor(0xF5, 0xF5, 0xF5));
            }
            if (c == 3) item->setForeground(a - p > 0 ? QColor(0xC6, 0x28, 0x28) : QColor(0x2E, 0x7D, 0x32));
            table->setItem(i, c, item);
        }
    };
    for (int i = 0; i < lignes.size(); ++i) {
        const double a = lignes[i].totalAPayer.value_or(0);
        rang(i, lignes[i].libelle, a, lignes[i].totalPaye, false);
        du += a;
        paye += lignes[i].totalPaye;
    }
    // Rows are numbered from 0, so with three fees the total goes in row 3.
    rang(int(lignes.size()), QStringLiteral("TOTAL"), du, paye, true);
    l->addWidget(table, 1);
    auto* generer = boutonEcole(QStringLiteral("Générer"), QStringLiteral("genererDetail"), d);
    l->addWidget(generer);
    QPointer<ApprenantsReseauScreen> moi(this);
    // The lines and the learner are captured by copy since the locals are gone by the time of the
    // click. The PDF therefore holds the figures on display, even if payments were recorded
    // meanwhile, while its dates are taken at the click.
    connect(generer, &QPushButton::clicked, d, [moi, lignes, apprenant] {
        if (!moi) return;
        QString prefixe = nomCompletReseau(apprenant);
        // A slash in the name would act as a path separator if the prefix goes into a file name:
        // "A/B" becomes "A_B".
        prefixe.replace(QLatin1Char('/'), QLatin1Char('_'));
        // The bytes are kept on the screen, replacing those of the previous report, before the
        // options are shown.
        moi->_dernierPdf = rapportDetailFraisReseau(lignes, apprenant);
        _showPdfOptions(moi, moi->_dernierPdf, prefixe);
    });
    d->open();
}
}
