/*
 * Builds the stock list of one branch as a PDF, from the choice of branch to the file offered to
 * the user. The screen's coroutine asks for the branch and the kind of list, reads the rows from
 * the server or the local database, has them turned into texts and totals, then hands the finished
 * request to a worker thread for layout. Widgets and preferences are touched only on the screen's
 * side; the worker sees nothing but its own copy of the request. In that coroutine each wait is
 * followed by a check that the screen still exists, because it can be destroyed meanwhile.
 */
#include "catalogue/rapport_stock.h"
#include "catalogue/fiche_mouvements.h"
#include "catalogue/produits_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/pdf/polices_pdf.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "services/travail_en_fond.h"
#include "stock/outils_stock.h"
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace zolt {

namespace rapport_stock {

namespace {
double rsNombre(const QVariant& v)
{
    const QString t = valeurVide(v) ? QStringLiteral("0") : v.toString();
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    return ok ? d : 0;
}

QString rsDeux(double v) { return QString::number(v, 'f', 2); }

// Running sums of one currency, kept unrounded; rounding to two decimals happens only when a sum
// is turned into text.
struct RsSommes {
    double pa = 0, pv = 0, profit = 0;
};

// Heights of the header lines (points): each line is its size and a fourth.
double rsLigne(double taille) { return taille * 1.25; }
}

// Headers and cells are appended under the same role tests, so both sequences must change
// together: ten columns for an administrator, seven otherwise. The totals find their columns by
// header text, so a renamed header must be renamed in those lookups as well.
Demande preparer(const Lignes& produits, bool admin)
{
    Demande d;
    d.headers << QStringLiteral("#") << QStringLiteral("Produit") << QStringLiteral("Code-barres") << QStringLiteral("Stock");
    if (admin) d.headers << QStringLiteral("PA");
    d.headers << QStringLiteral("PV");
    if (admin) d.headers << QStringLiteral("Total PA");
    d.headers << QStringLiteral("Total PV");
    if (admin) d.headers << QStringLiteral("Profit");
    d.headers << QStringLiteral("Devise");
    // A list searched in sequence, because a QMap would sort the currencies and lose the order in
    // which they first occur.
    QList<QPair<QString, RsSommes>> totaux;
    int i = 0;
    for (const auto& p : produits) {
        const double q = rsNombre(p.value(QStringLiteral("qte"))), a = rsNombre(p.value(QStringLiteral("pa"))),
                     v = rsNombre(p.value(QStringLiteral("pv")));
        const QString devise = texteOuVide(p.value(QStringLiteral("devise")));
        // The fallback currency serves the sums only; the product's own row still shows its empty
        // currency cell.
        const QString cle = devise.isEmpty() ? QStringLiteral("FC") : devise;
        auto it = std::find_if(totaux.begin(), totaux.end(), [&](const auto& t) { return t.first == cle; });
        if (it == totaux.end()) {
            totaux.append({cle, {}});
            // Appending may move the list's storage, so the iterator is taken again instead of
            // reusing the old end.
            it = totaux.end() - 1;
        }
        // With 10 in stock, bought at 2 and sold at 3.5, this adds 20 to the purchase value, 35 to
        // the sale value and 15 to the profit.
        it->second.pa += q * a;
        it->second.pv += q * v;
        it->second.profit += q * v - q * a;
        QStringList r;
        r << QString::number(++i) << texteOuVide(p.value(QStringLiteral("produit"))) << texteOuVide(p.value(QStringLiteral("barcode"))) << rsDeux(q);
        if (admin) r << rsDeux(a);
        r << rsDeux(v);
        if (admin) r << rsDeux(q * a);
        r << rsDeux(q * v);
        if (admin) r << rsDeux(q * v - q * a);
        r << devise;
        d.rows.append(r);
    }
    for (const auto& [devise, s] : totaux) {
        // The row starts with one empty cell per header, so the columns without a total stay blank
        // and the table keeps its width.
        QStringList r(d.headers.size());
        r[1] = QStringLiteral("TOTAL ") + devise;
        if (admin) {
            r[d.headers.indexOf(QStringLiteral("Total PA"))] = rsDeux(s.pa);
            r[d.headers.indexOf(QStringLiteral("Profit"))] = rsDeux(s.profit);
        }
        r[d.headers.indexOf(QStringLiteral("Total PV"))] = rsDeux(s.pv);
        r.last() = devise;
        d.totalRows.append(r);
    }
    return d;
}

// Called on a worker thread, so it must keep to the request and its own locals, with no widget and
// no preference read here.
QByteArray rendre(const Demande& d)
{
    // The header, repeated on every page, is drawn over the top margin it reserves.
    QList<std::pair<QString, std::pair<double, bool>>> entete;
    entete.append({d.entreprise, {18, true}});
    entete.append({QStringLiteral("Succursale : ") + d.nomSuccursale, {14, false}});
    if (!d.adresse.isEmpty()) entete.append({d.adresse, {12, false}});
    if (!d.telephone.isEmpty()) entete.append({QStringLiteral("Tél : ") + d.telephone, {12, false}});
    // This must match what the overlay draws, or the table would run into the header. The fixed
    // part is 8 + 17.5 + 11.25 + 6 = 42.75 points; company and branch add 22.5 + 17.5, giving
    // 82.75, and an address and a telephone add 15 each.
    double hauteur = 8 + rsLigne(14) + rsLigne(9) + 6;
    for (const auto& e : entete) hauteur += rsLigne(e.second.first);
    FormatPdf format = FormatPdf::points(841.89, 595.28, 20);
    format.margeHaut = 20 + hauteur;
    format.margeBas = 20 + 14;
    DocumentPdf doc(format);
    const QString titre = d.titre, genere = QStringLiteral("Généré le ") + d.dateGen + QStringLiteral(" par ") + d.user;
    const QString famille = PolicesPdf::famille();
    // The overlay captures copies of the texts and header lines, so it does not depend on local
    // variables when the document calls it.
    doc.setCalque([=](QPainter& p, const QRectF& page) {
        // Font sizes are divided by the painter's horizontal scale, so that a size given in points
        // keeps its proportion to coordinates that the painter already scales.
        const double echelle = p.transform().m11();
        const auto police = [&](double taille, bool gras) {
            QFont f(famille);
            f.setPointSizeF(taille / echelle);
            f.setBold(gras);
            f.setStyleStrategy(QFont::PreferNoShaping);
            return f;
        };
        p.setPen(Qt::black);
        double y = 20;
        const double x = 20, l = page.width() - 40;
        const auto ligne = [&](const QString& t, double taille, bool gras) {
            p.setFont(police(taille, gras));
            p.drawText(QRectF(x, y, l, rsLigne(taille)), int(Qt::AlignLeft | Qt::AlignVCenter), t);
            y += rsLigne(taille);
        };
        for (const auto& e : entete) ligne(e.first, e.second.first, e.second.second);
        y += 8;
        ligne(titre, 14, true);
        ligne(genere, 9, false);
        // Three of the six points reserved after the date line go above the rule; the other three
        // separate it from the table.
        y += 3;
        p.setPen(QPen(Qt::black, 0.5));
        p.drawLine(QPointF(x, y), QPointF(x + l, y));
    });
    doc.setPiedDePage(QStringLiteral("Page {page} / {pages}"), 9);
    TableauPdf t;
    const int n = int(d.headers.size());
    for (int c = 0; c < n; ++c) {
        // Columns from numericFrom up to the one before last are right-aligned; the last is the
        // currency, a text. For an administrator these are columns 3 to 8, otherwise 3 to 5.
        const bool nombre = c >= d.numericFrom && c < n - 1;
        const double poids = c == 0 ? 0.5 : c == 1 ? 3 : c == 2 ? 1.8 : 1.2;
        t.colonnes.append({d.headers[c], poids, nombre ? Qt::AlignRight : Qt::AlignLeft});
    }
    // Totals follow the products as ordinary rows, so they share the columns and the page breaks
    // of the table.
    t.lignes = d.rows + d.totalRows;
    t.entete = StyleTexte{8, true};
    t.corps = StyleTexte{8};
    t.fondEntete = QColor(0xE0, 0xE0, 0xE0);
    t.traits = TableauPdf::Traits::Grille;
    t.epaisseur = 0.3;
    t.couleurTraits = QColor(0x9E, 0x9E, 0x9E);
    t.marge = 5;
    t.hauteurLigne = 14;
    t.hauteurEntete = 14;
    t.repeterEntete = true;
    doc.tableau(t);
    return doc.construire(d.titre);
}

Lignes lireLocal(const QString& idm, const QString& idSuc, bool stockSeul)
{
    // The stock condition is a fixed piece of SQL without a placeholder, so the three bound values
    // stay the same in both cases.
    return bdd().rawQuery(QStringLiteral("SELECT produit, barcode, qte, pa, pv, devise FROM produits WHERE status = ? AND idm = ? AND id_suc = ?") +
                              (stockSeul ? QStringLiteral(" AND qte > 0") : QString()) + QStringLiteral(" ORDER BY produit COLLATE NOCASE ASC"),
                          {QStringLiteral("0"), idm, idSuc});
}
}

namespace {
// A dialog that lists choices and returns the index tapped, or -1; a tap outside does not close it.
QCoro::Task<int> rsChoisir(QWidget* ecran, QString nom, QString titre, QStringList choix)
{
    auto* d = new QDialog(ecran);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(QStringLiteral("<b>") + titre.toHtmlEscaped() + QStringLiteral("</b>"), d);
    l->addWidget(t);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("choix"));
    liste->setAccessibleName(titre);
    liste->addItems(choix);
    l->addWidget(liste);
    auto* fermer = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    l->addWidget(fermer, 0, Qt::AlignRight);
    // Shared with the click handler and held by the coroutine, so the index can still be read once
    // the dialog is gone. It is stored before accept ends the wait.
    auto indice = std::make_shared<int>(-1);
    QObject::connect(liste, &QListWidget::itemClicked, d, [d, liste, indice](QListWidgetItem* it) {
        *indice = liste->row(it);
        d->accept();
    });
    QObject::connect(fermer, &QPushButton::clicked, d, &QDialog::reject);
    // The height grows by 44 per choice up to a ceiling: two choices give 208, ten would give 560
    // and are held at 520.
    d->resize(380, qMin(120 + int(choix.size()) * 44, 520));
    const int r = co_await executerPuisDetruire(d);
    co_return r == QDialog::Accepted ? *indice : -1;
}
}

QCoro::Task<> ProduitsScreen::_generateReport()
{
    if (_isBusy) co_return;
    // A guarded pointer turns null when the screen is destroyed; after a wait it must be tested
    // before any member is used.
    QPointer<ProduitsScreen> moi(this);
    co_await _loadSuccursals();
    if (!moi) co_return;
    QString idSucChoisi, nomSuccursale;
    if (_role == QLatin1String("Admin")) {
        if (_succursales.isEmpty()) {
            message(QStringLiteral("Aucune succursale trouvée"));
            co_return;
        }
        // One text per branch, in list order, so the index chosen also designates the branch in
        // _succursales.
        QStringList choix;
        for (const auto& s : _succursales) {
            const QString nom = texteOuVide(s.value(QStringLiteral("nom_succursal")));
            const QString secteur = texteOuVide(s.value(QStringLiteral("secteur")));
            choix << (nom.isEmpty() ? QStringLiteral("Sans nom") : nom) + (secteur.isEmpty() ? QString() : QLatin1Char('\n') + secteur);
        }
        const int i = co_await rsChoisir(this, QStringLiteral("choixSuccursaleRapport"), QStringLiteral("Sélectionner une succursale"), choix);
        if (!moi || i < 0) co_return;
        idSucChoisi = texteOuVide(_succursales[i].value(QStringLiteral("id_suc")));
        nomSuccursale = texteOuVide(_succursales[i].value(QStringLiteral("nom_succursal")));
    } else {
        // Other roles get no choice: the report covers their own branch, and its name stays empty
        // if the list does not contain it.
        idSucChoisi = _idSuc;
        for (const auto& s : _succursales)
            if (texteOuVide(s.value(QStringLiteral("id_suc"))) == _idSuc) nomSuccursale = texteOuVide(s.value(QStringLiteral("nom_succursal")));
    }
    QStringList types;
    types << QStringLiteral("Tous les produits") << QStringLiteral("Produits avec stock > 0");
    const int type = co_await rsChoisir(this, QStringLiteral("typeRapport"), QStringLiteral("Type de rapport"), types);
    if (!moi || type < 0) co_return;
    const bool stockSeul = type == 1;
    // Set only after both choices, so cancelling a dialog leaves nothing to undo. From here on, a
    // return before the end happens only when the screen is gone.
    _isBusy = true;
    emit etatChange();

    auto* progres = new QDialog(this);
    progres->setObjectName(QStringLiteral("progresRapport"));
    progres->setWindowTitle(QStringLiteral("Rapport Stock Restant"));
    auto* lp = new QVBoxLayout(progres);
    lp->addWidget(indicateurChargement(progres), 0, Qt::AlignCenter);
    auto* texte = new QLabel(QStringLiteral("Préparation..."), progres);
    texte->setObjectName(QStringLiteral("texteProgres"));
    texte->setAlignment(Qt::AlignCenter);
    QFont fp = texte->font();
    fp.setPointSize(14);
    texte->setFont(fp);
    lp->addWidget(texte);
    progres->setWindowModality(Qt::WindowModal);
    progres->setMinimumWidth(360);
    progres->open();
    // The label is a child of the dialog, so a living dialog guarantees a living label, and
    // progress updates after its destruction do nothing.
    QPointer<QDialog> garde(progres);
    const auto avancer = [garde, texte](const QString& t) {
        if (garde) texte->setText(t);
    };
    const QString mode = enLigne() ? QStringLiteral("serveur") : QStringLiteral("local");
    QElapsedTimer total;
    total.start();
    try {
        avancer(QStringLiteral("Récupération des produits..."));
        journal(QStringLiteral("🟦 PDF: récupération produits (mode=") + mode + QStringLiteral(")..."));
        Lignes lignes;
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("export_produits"),
                                                    champs("idm", _idm, "id_suc", idSucChoisi, "only_stock", stockSeul ? "1" : "0"));
            if (!moi) co_return;
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) lignes.append(v.toObject().toVariantMap());
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            lignes = rapport_stock::lireLocal(_idm, idSucChoisi, stockSeul);
        }
        const qint64 msRecup = total.elapsed();
        journal(QStringLiteral("🟦 PDF: ") + QString::number(lignes.size()) + QStringLiteral(" produits récupérés en ") + QString::number(msRecup) +
                QStringLiteral(" ms (mode=") + mode + QLatin1Char(')'));
        if (lignes.isEmpty()) {
            if (garde) garde->deleteLater();
            message(stockSeul ? QStringLiteral("Aucun produit avec stock > 0") : QStringLiteral("Aucun produit trouvé pour cette succursale"));
        } else {
            const QString compte = QString::number(lignes.size());
            avancer(compte + QStringLiteral(" produits récupérés ✓\nGénération du PDF en cours..."));
            QElapsedTimer generation;
            generation.start();
            // _generateProduitsPdf: rows as texts here, the document in a worker.
            avancer(compte + QStringLiteral(" produits récupérés ✓\nPréparation des données..."));
            auto& p = PreferencesService::instance().init();
            QElapsedTimer prep;
            prep.start();
            // The role that opens the purchase columns is read from the preferences, here on the
            // interface thread, as are the company details.
            rapport_stock::Demande demande = rapport_stock::preparer(lignes, p.texte(QStringLiteral("role")) == QLatin1String("Admin"));
            demande.entreprise = p.texte(QStringLiteral("entreprise"));
            demande.adresse = p.texte(QStringLiteral("adresse"));
            demande.telephone = p.texte(QStringLiteral("telephone"));
            demande.user = p.texte(QStringLiteral("nom"));
            demande.nomSuccursale = nomSuccursale;
            demande.dateGen = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            journal(QStringLiteral("🟦 PDF: préparation ") + QString::number(demande.rows.size()) + QStringLiteral(" lignes en ") +
                    QString::number(prep.elapsed()) + QStringLiteral(" ms"));
            avancer(QStringLiteral("Génération du PDF en cours...\n(") + compte + QStringLiteral(" produits · ") +
                    QString::number(demande.totalRows.size()) + QStringLiteral(" devise(s))"));
            PolicesPdf::famille();   // registered on this thread before the worker uses it
            QElapsedTimer rendu;
            rendu.start();
            // QtConcurrent copies the request for the worker, while co_await leaves the interface
            // free to repaint the progress dialog.
            const QByteArray pdf = co_await QtConcurrent::run(poolTravauxCourts(), rapport_stock::rendre, demande);
            if (!moi) co_return;
            if (pdf.isEmpty()) throw std::runtime_error("document vide");
            journal(QStringLiteral("🟦 PDF: rendu isolate en ") + QString::number(rendu.elapsed()) + QStringLiteral(" ms (") +
                    QString::number(pdf.size() / 1024) + QStringLiteral(" Ko)"));
            avancer(QStringLiteral("Enregistrement du fichier..."));
            const QString chemin =
                Dossiers::temporaire() + QStringLiteral("/liste_produits_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
            // QSaveFile gives the file its final name only at commit, so a failed or short write
            // leaves no partial PDF at that path.
            QSaveFile f(chemin);
            if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit()) throw std::runtime_error(f.errorString().toStdString());
            journal(QStringLiteral("🟦 PDF: génération terminée en ") + QString::number(generation.elapsed()) + QStringLiteral(" ms (récupération ") +
                    QString::number(msRecup) + QStringLiteral(" ms · total ") + QString::number(total.elapsed()) + QStringLiteral(" ms)"));
            if (garde) garde->deleteLater();
            // Recorded once the file is complete, so the path never designates a report whose
            // writing failed.
            _dernierRapport = chemin;
            if (ecranToujoursAffiche(this)) co_await fiche_mouvements::proposerRapport(this, chemin);
        }
    } catch (const std::exception& e) {
        if (!moi) co_return;
        if (garde) garde->deleteLater();
        message(QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("La liste des produits n'a pas été produite.")), BarreMessage::rouge());
    }
    if (!moi) co_return;
    // Success, an empty list and a caught failure all arrive here, which makes the screen
    // available again.
    _isBusy = false;
    emit etatChange();
}
}
