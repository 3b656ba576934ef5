/*
 * Turns one day's service lines into a PDF collection sheet, then lets the user share, view or
 * keep it. regrouperLignesJour builds the category columns, construireFicheCollecte lays them out
 * with the stored preferences, ecrireFicheTemporaire puts the bytes on disk, and
 * proposerFicheCollecte works from the resulting path alone. Grouping and table both ask
 * categorieDeLigne for a line's column, so a quantity is printed under the heading that totals it.
 */
#include "clients/fiche_collecte.h"
#include "clients/abonnement.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/storage_permission.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace zolt {

QString categorieDeLigne(const QVariantMap& ligne)
{
    const QVariant c = ligne.value(QStringLiteral("categorie"));
    // An empty but non-null text passes through unchanged; only an absent or null value gets the
    // fallback name.
    return !c.isValid() || c.isNull() ? QStringLiteral("Sans catégorie") : c.toString();
}

LignesJour regrouperLignesJour(const QList<QVariantMap>& lignes)
{
    LignesJour r;
    r.lignes = lignes;
    for (const auto& l : lignes) {
        // categories and totaux run in parallel, so a new category appends to both before its
        // quantity is added. Quantities 2 for A, 1.5 for B and 3 for A give the columns A, B and
        // the totals 5, 1.5.
        const QString c = categorieDeLigne(l);
        qsizetype i = r.categories.indexOf(c);
        if (i < 0) {
            r.categories << c;
            r.totaux << 0;
            i = r.categories.size() - 1;
        }
        r.totaux[i] += l.value(QStringLiteral("qte")).toDouble();
    }
    return r;
}

QByteArray construireFicheCollecte(const FicheCollecte& f)
{
    auto& p = prefs();
    const QString succursale = p.texte(QStringLiteral("nomsuccursale"), QStringLiteral("Nom de l'entreprise"));
    const QString adresse = p.texte(QStringLiteral("adresse"), QStringLiteral("Adresse"));
    const QString telephone = p.texte(QStringLiteral("telephone"), QStringLiteral("Téléphone"));
    const QString livreur = p.texte(QStringLiteral("nom"), QStringLiteral("Non renseigné"));

    DocumentPdf doc(FormatPdf::millimetres(81, 114, 0));
    auto style = [](double taille, bool gras = false, Qt::Alignment a = Qt::AlignLeft) {
        StyleTexte s;
        s.taille = taille;
        s.gras = gras;
        s.alignement = a;
        return s;
    };
    const QImage logo = QImage::fromData(f.logo);
    // Empty or undecodable bytes give a null image; picture and gap are then both dropped.
    if (!logo.isNull()) {
        doc.image(logo, 60, 60, Qt::AlignHCenter);
        doc.espace(8);
    }
    doc.texte(succursale, style(16, true));
    doc.espace(4);
    doc.texte(adresse, style(10));
    doc.espace(4);
    doc.texte(QStringLiteral("Tel: ") + telephone, style(10));
    doc.espace(8);
    doc.texte(QStringLiteral("Date de retour : ") + f.jour, style(10));
    doc.espace(8);
    doc.texte(QStringLiteral("Client: ") + f.client, style(10));
    doc.espace(8);
    doc.texte(QStringLiteral("FICHE DE COLLECTE"), style(14, true, Qt::AlignHCenter));
    doc.espace(8);
    doc.texte(QStringLiteral("Utilisateur: ") + f.utilisateur + QStringLiteral(" | Total: ") + QString::number(f.nombre)
                  + QStringLiteral(" article"),
              style(10));
    doc.separateur(0.3, 2);
    doc.espace(FormatPdf::ptParMm - 2);
    doc.separateur(1, 0);
    doc.espace(5 * FormatPdf::ptParMm);

    TableauPdf t;
    // On so narrow a page a category column is as wide as its name needs, so that no heading is cut.
    t.colonnes << ColonneTableau{QStringLiteral("N°"), 0.5, Qt::AlignLeft} << ColonneTableau{QStringLiteral("Article"), 1.6, Qt::AlignLeft};
    // Widths are relative: a name of up to 6 characters gets 1.0, one of 12 gets 2.0.
    for (const auto& c : f.details.categories) t.colonnes << ColonneTableau{c, qMax(1.0, c.size() / 6.0), Qt::AlignLeft};
    t.traits = TableauPdf::Traits::Aucun;
    t.marge = 4;
    t.fondEntete = QColor(0xf5, 0xf5, 0xf5);
    t.entete = style(9, true);
    t.corps = style(11);
    t.repeterEntete = false;
    int n = 0;
    for (const auto& l : f.details.lignes) {
        QStringList rang{QString::number(++n), texteOuVide(l.value(QStringLiteral("description")))};
        const QString c = categorieDeLigne(l);
        // Each line fills one cell per category and leaves the others blank, so its row has as
        // many cells as there are headings and stays aligned with the totals.
        for (const auto& col : f.details.categories)
            rang << (col == c ? nombres::tauxCourt(l.value(QStringLiteral("qte")).toDouble()) : QString());
        t.lignes << rang;
    }
    QStringList total{QStringLiteral("Tot"), QString()};
    // value(i) yields 0 if totaux is shorter than categories. Totals keep two decimals, so 5
    // prints as "5.00".
    for (qsizetype i = 0; i < f.details.categories.size(); ++i) total << QString::number(f.details.totaux.value(i), 'f', 2);
    t.lignes << total;
    StyleRangee st;
    st.gras = true;
    // The style is keyed by row index, so it must be set once the total row is the last one in the
    // table.
    t.stylesLignes.insert(int(t.lignes.size() - 1), st);
    doc.tableau(t);

    doc.espace(8);
    doc.texte(f.mention + QLatin1Char(' ') + f.jour + QLatin1Char(' '), style(11));
    doc.espace(8);
    doc.texte(QStringLiteral("Certifié par : "), style(11));
    doc.espace(8);
    doc.texte(QStringLiteral("Client: ") + f.client, style(11));
    doc.espace(14);
    doc.texte(QStringLiteral("Livreur : ") + livreur, style(11));
    return doc.construire(QStringLiteral("Ticket de prestation - ") + f.jour);
}

QString ecrireFicheTemporaire(const QByteArray& pdf)
{
    const QString chemin = Dossiers::assurer(Dossiers::temporaire()) + QStringLiteral("/fiche_prestation_")
                           + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    QSaveFile fichier(chemin);
    // QSaveFile gives the file its final name only on commit, so a short write or a full disk
    // leaves no truncated PDF under the returned path.
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(pdf) != pdf.size() || !fichier.commit())
        throw std::runtime_error(("Écriture impossible : " + chemin).toStdString());
    return chemin;
}

QCoro::Task<> proposerFicheCollecte(QWidget* ecran, QString chemin, std::function<void()> dialogueFerme)
{
    // The dialog is a child of the screen and both can be destroyed during the wait, hence guarded
    // pointers that are checked again after it.
    QPointer<QWidget> moi(ecran);
    QPointer<QDialog> d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("dialogueFicheGeneree"));
    d->setWindowTitle(QStringLiteral("Fiche de prestation générée"));
    d->setWindowModality(Qt::WindowModal);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Fiche de prestation générée"), d);
    titre->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    l->addWidget(titre);
    l->addWidget(new QLabel(QStringLiteral("Choisissez une action pour ce fichier"), d));
    auto* rang = new QHBoxLayout;
    const char* const actions[] = {"Partager", "Afficher", "Sauvegarder"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(actions[i]), d);
        b->setObjectName(QString::fromUtf8(actions[i]).toLower());
        b->setAccessibleName(QString::fromUtf8(actions[i]));
        // The codes start at 10 to stay clear of QDialog's own results: 10 shares, 11 shows, 12
        // saves. Dismissing the dialog gives Rejected, which is 0 and matches no action.
        QObject::connect(b, &QPushButton::clicked, d, [d, i] { d->done(10 + i); });
        rang->addWidget(b);
    }
    l->addLayout(rang);
    d->open();
    const int choix = co_await qCoro(d.data(), &QDialog::finished);
    if (d) d->deleteLater();
    if (!moi) co_return;
    // Runs on a dismissal too, but not when the screen has gone.
    if (dialogueFerme) dialogueFerme();
    if (choix == 10) {
        if (const auto erreur = partagerFichier(chemin, QStringLiteral("Fiche_de_prestation"))) journal(QStringLiteral("Partage : ") + *erreur);
    } else if (choix == 11) {
        pousserSousLesFeuilles(moi, new LirePDF(chemin));
    } else if (choix == 12) {
        if (!ensureStoragePermission()) {
            BarreMessage::afficher(moi, QStringLiteral("Permission de stockage refusée"), BarreMessage::rouge());
            co_return;
        }
        const QString cible = Dossiers::assurer(Dossiers::norvanta()) + QStringLiteral("/fiche_prestation_")
                              + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
        // QFile::copy refuses to overwrite, so a copy already saved under the same second is
        // removed first.
        QFile::remove(cible);
        if (!QFile::copy(chemin, cible)) {
            journal(QStringLiteral("Copie impossible vers ") + cible);
            co_return;
        }
        if (ecranToujoursAffiche(moi))
            pousserSousLesFeuilles(moi, new LirePDF(cible));
    }
}
}
