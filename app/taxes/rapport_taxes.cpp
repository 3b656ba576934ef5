// The tax home's collection report: totals per currency and the detail of every payment of a
// span of dates, for all branches and optionally one collecting user.
#include "components/icone.h"
#include "impression/options_rapport.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/pdf/rapport_a4.h"
#include "services/sqlite_db.h"
#include "taxes/dashboard_taxes.h"
#include <QCompleter>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStringListModel>
#include <QVBoxLayout>
#include <sqlite3.h>

namespace zolt {

namespace {
// The dialog's style sheets write this same blue as #002060, so a change here must be repeated
// there.
const QColor rapBleu(0x00, 0x20, 0x60);

// Label and field are children of the dialog and go with it, so the returned pointer is good only
// while the dialog lives. The object name lets the field be found by code, and the buddy ties it
// to its label.
QLineEdit* rapChamp(QDialog* d, QVBoxLayout* v, const QString& nom, const QString& libelle, const QString& valeur)
{
    auto* l = new QLabel(libelle, d);
    v->addWidget(l);
    auto* c = new QLineEdit(valeur, d);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    l->setBuddy(c);
    v->addWidget(c);
    return c;
}

// The company logo the home downloaded: logo.png, .jpg or .jpeg of the documents' "img" folder.
QImage rapLogo()
{
    // The first file found in this order wins: with both logo.png and logo.jpg present, the png is
    // used.
    for (const char* ext : {"png", "jpg", "jpeg"}) {
        const QString chemin = Dossiers::documents() + QStringLiteral("/img/logo.") + QLatin1String(ext);
        if (!QFile::exists(chemin)) continue;
        QImage image(chemin);
        // A logo that exists but cannot be decoded stops the report instead of trying the next
        // extension. _generateRapportPdf catches this and shows it as "Erreur PDF: logo illisible
        // : ...".
        if (image.isNull()) throw std::runtime_error("logo illisible : " + chemin.toStdString());
        return image;
    }
    // No logo is no failure: rapportPdf takes the null image as the layout without a logo.
    return {};
}
}

void DashboardTaxesScreen::_showRapportDialog()
{
    if (!_session.admin()) return;
    // An earlier report dialog is closed before a new one is made, so two never stand side by
    // side.
    if (_dialogueRapport) _dialogueRapport->close();
    auto* d = new QDialog(this);
    _dialogueRapport = d;
    d->setObjectName(QStringLiteral("dialogueRapport"));
    d->setWindowTitle(QStringLiteral("Generer un rapport"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Generer un rapport"), d);
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;color:#002060;"));
    v->addWidget(titre);
    QLineEdit* du = rapChamp(d, v, QStringLiteral("dateDebut"), QStringLiteral("Date debut (YYYY-MM-DD)"), _dateFrom());
    QLineEdit* au = rapChamp(d, v, QStringLiteral("dateFin"), QStringLiteral("Date fin (YYYY-MM-DD)"), _dateTo());
    QLineEdit* qui = rapChamp(d, v, QStringLiteral("utilisateur"), QStringLiteral("Utilisateur (optionnel)"), QString());
    qui->setPlaceholderText(QStringLiteral("email ou nom"));
    effacementNomme(qui);
    // Suggestions match anywhere in a known user's text and ignore case, but they do not bind: any
    // text typed is accepted as the filter.
    auto* suggestions = new QCompleter(new QStringListModel(_users, d), d);
    suggestions->setCaseSensitivity(Qt::CaseInsensitive);
    suggestions->setFilterMode(Qt::MatchContains);
    qui->setCompleter(suggestions);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* generer = new QPushButton(QStringLiteral("Generer"), d);
    generer->setObjectName(QStringLiteral("Generer"));
    generer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:6px 16px;border-radius:4px;}"));
    h->addWidget(annuler);
    h->addWidget(generer);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, d, &QDialog::close);
    connect(generer, &QPushButton::clicked, this, [this, d, du, au, qui] {
        // The three texts are copied before the dialog closes, because closing it schedules the
        // deletion of the dialog and its fields.
        const QString debut = du->text().trimmed(), fin = au->text().trimmed(), utilisateur = qui->text().trimmed();
        d->close();
        _generateRapportPdf(debut, fin, utilisateur);
    });
    d->open();
}

// Lays out the whole report and writes it to sortie, wherever the rows come from. The payments
// arrive through details, a function that walks them, so their count must be given apart in
// nombre. details must give the same rows each time it is called and stay valid until this method
// returns.
void DashboardTaxesScreen::rapportPdf(QIODevice& sortie, const QString& du, const QString& au, const QString& utilisateur, const QList<QVariantMap>& totaux,
                                     const DetailsRapport& details, qint64 nombre, const QImage& logo)
{
    DocumentPdf doc(FormatPdf::points(595.28, 841.89, 32));
    // With a logo the titles stand at the right edge, without one at the left.
    const Qt::Alignment cote = logo.isNull() ? Qt::AlignLeft : Qt::AlignRight;
    ColonnePdf titres;
    titres.texte(QStringLiteral("RAPPORT COLLECTE DES TAXES"), {16, true, cote, rapBleu});
    titres.texte(QStringLiteral("Période : ") + du + QStringLiteral(" au ") + au, {11, false, cote});
    if (!utilisateur.isEmpty()) titres.texte(QStringLiteral("Utilisateur : ") + utilisateur, {11, false, cote});
    if (!logo.isNull()) {
        ColonnePdf image;
        image.image(logo, 60, 60);
        doc.colonnes({PartieColonnes{image, 0, 60}, PartieColonnes{titres, 1, 0}}, 12);
    } else {
        doc.colonnes({PartieColonnes{titres, 1, 0}});
    }
    // Both tables take their look from here. The detail table passes no rows, as it sets a source
    // instead.
    const auto tableau = [](const QList<ColonneTableau>& colonnes, const QList<QStringList>& lignes, double tailleEntete, double tailleCorps) {
        TableauPdf t;
        t.colonnes = colonnes;
        t.lignes = lignes;
        t.entete = StyleTexte{tailleEntete, true, Qt::AlignLeft, Qt::white};
        t.corps = StyleTexte{tailleCorps};
        t.fondEntete = rapBleu;
        t.traits = TableauPdf::Traits::Grille;
        t.couleurTraits = QColor(0xCC, 0xCC, 0xCC);
        t.marge = 4;
        return t;
    };
    doc.espace(20).texte(QStringLiteral("TOTAUX PAR DEVISE"), {13, true, Qt::AlignLeft, rapBleu}).espace(6);
    QList<QStringList> lignesTotaux;
    for (const QVariantMap& t : totaux) {
        // A total without a count shows "0", and one without a readable amount shows "0,00". The
        // currency goes through texte and not devise, so a missing one leaves its cell empty
        // instead of becoming "FC".
        const QVariant nb = t.value(QStringLiteral("nb"));
        lignesTotaux << QStringList{taxes::texte(t.value(QStringLiteral("devise"))), nb.isNull() || !nb.isValid() ? QStringLiteral("0") : nb.toString(),
                                    taxes::montant(taxes::nombre(t.value(QStringLiteral("total"))))};
    }
    TableauPdf tTotaux = tableau({{QStringLiteral("Devise")}, {QStringLiteral("Nbre opérations")}, {QStringLiteral("Total"), 1, Qt::AlignRight}}, lignesTotaux, 10, 10);
    doc.tableau(tTotaux);
    doc.espace(20).texte(QStringLiteral("DÉTAIL DES OPÉRATIONS"), {13, true, Qt::AlignLeft, rapBleu}).espace(6);
    TableauPdf tDetail = tableau({{QStringLiteral("Date"), 1.4},
                                  {QStringLiteral("Libellé / Service"), 2.0},
                                  {QStringLiteral("Contribuable"), 1.5},
                                  {QStringLiteral("Montant"), 1.0, Qt::AlignRight},
                                  {QStringLiteral("Devise"), 1.0},
                                  {QStringLiteral("Mode"), 1.2}},
                                 {}, 9, 8);
    tDetail.fondAlterne = QColor(0xF5, 0xF7, 0xFF);
    // Two nested callbacks stream the table: details hands over one payment at a time, and the
    // inner function turns it into cells for ligne, so no list of all the rows' texts is built
    // here. The reference to details holds because the document is written before this method
    // returns.
    tDetail.source = [&details](const std::function<void(const QStringList&)>& ligne) {
        details([&ligne](const QVariantMap& d) {
            const auto t = [&d](const char* c) { return taxes::texte(d.value(QLatin1String(c))); };
            // The six cells must keep the order of the headings in tDetail. The first two hold two
            // lines each, the date above the hour and the tax above its service.
            ligne(QStringList{t("date_operation") + QLatin1Char('\n') + t("heure"), t("libelle_taxes") + QLatin1Char('\n') + t("nom_service"),
                              t("nom_contribuable").isEmpty() ? QStringLiteral("—") : t("nom_contribuable"),
                              taxes::montant(taxes::nombre(d.value(QStringLiteral("montant")))), t("devise"), t("mode_paiement")});
        });
    };
    doc.tableau(tDetail);
    doc.espace(12).texte(QStringLiteral("Total : ") + QString::number(nombre) + QStringLiteral(" opération(s)"), {10, false, Qt::AlignRight, Qt::black, 0, true});
    doc.ecrire(sortie, QStringLiteral("Rapport collecte des taxes"));
}

// Gathers the rows from the server or the local database, writes the PDF, then offers it to the
// user. The arguments are taken by value because the caller's strings may be gone when the
// coroutine resumes after a wait.
QCoro::Task<> DashboardTaxesScreen::_generateRapportPdf(QString du, QString au, QString utilisateur)
{
    // The screen can be destroyed during a wait. Once resumed, the work reads the copy s rather
    // than _session, and moi is tested before the screen's state is touched again.
    QPointer<DashboardTaxesScreen> moi(this);
    const taxes::Session s = _session;
    setBusy(true);
    QString chemin;
    try {
        // totaux, enLigne, sqlDetails and args are declared outside the two branches because
        // details keeps references to them. Declared inside a branch, they would be gone by the
        // time rapportPdf calls details.
        QList<QVariantMap> totaux, enLigne;
        DetailsRapport details;
        qint64 nombre = 0;
        QString sqlDetails;
        QVariantList args;
        if (s.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("rapport_user"), "idm", s.idm, "date_from", du, "date_to", au, "user_filter", utilisateur);
            // A report that never comes back must not keep the home waiting.
            const std::optional<QJsonObject> r = co_await taxes::lire(champs, 30);
            // An HTTP status other than 200 gives no object here: both lists stay empty and the
            // report is still written, with "Total : 0 opération(s)". A transport failure throws
            // instead and no report is made.
            if (r) {
                for (const auto& v : r->value(QStringLiteral("totaux")).toArray()) totaux.append(v.toObject().toVariantMap());
                for (const auto& v : r->value(QStringLiteral("details")).toArray()) enLigne.append(v.toObject().toVariantMap());
            }
            nombre = enLigne.size();
            details = [&enLigne](const std::function<void(const QVariantMap&)>& f) {
                for (const QVariantMap& d : std::as_const(enLigne)) f(d);
            };
        } else {
            co_await bdd().database();
            // This condition serves both local queries, so the totals and the detail cover the
            // same payments. BETWEEN includes both ends: the same day given twice selects that
            // day. args must follow the order of the question marks.
            QString condition = QStringLiteral("idm = ? AND date_operation BETWEEN ? AND ? AND status = '0'");
            args = {s.idm, du, au};
            if (!utilisateur.isEmpty()) {
                // "ali" becomes "%ali%" and matches anywhere in either column; SQLite's LIKE
                // ignores case for ASCII letters.
                const QString motif = QLatin1Char('%') + utilisateur + QLatin1Char('%');
                // The parentheses are needed because AND binds tighter than OR: without them, a
                // match on nom_user alone would bring in payments of other merchants and dates.
                condition += QStringLiteral(" AND (user LIKE ? OR nom_user LIKE ?)");
                args << motif << motif;
            }
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT devise, SUM(montant) AS total, COUNT(*) AS nb FROM operations_paiement_taxes WHERE ") + condition +
                                                    QStringLiteral(" GROUP BY devise"),
                                                args)) {
                totaux.append(l);
                // Each payment falls in exactly one currency group, so the counts add up to the
                // number of detail rows: 3 in one currency and 5 in another give 8.
                nombre += l.value(QStringLiteral("nb")).toLongLong();
            }
            QString conditionO = condition;
            // This relies on the exact wording "idm = ?" above; if that text changes, nothing is
            // replaced.
            conditionO.replace(QStringLiteral("idm = ?"), QStringLiteral("o.idm = ?"));
            // The year's payments are read a row at a time, each time the document walks them.
            sqlDetails = QStringLiteral("SELECT o.date_operation, o.heure, o.libelle_taxes, (SELECT s.nom_service FROM services_taxes s WHERE s.iu = o.iu_service_taxes LIMIT 1), "
                                        "o.nom_contribuable, o.montant, o.devise, o.mode_paiement FROM operations_paiement_taxes o WHERE ") +
                         conditionO + QStringLiteral(" ORDER BY o.date_operation DESC, o.heure DESC");
            // The names follow the order of the SELECT's eight columns, so a column added there
            // must be added here and in the loop's bound. The service name comes from a subselect:
            // a payment whose service is not in the table is still listed, and a repeated service
            // key does not double it.
            details = [&sqlDetails, &args](const std::function<void(const QVariantMap&)>& f) {
                static const char* const colonnes[] = {"date_operation", "heure", "libelle_taxes", "nom_service", "nom_contribuable", "montant", "devise", "mode_paiement"};
                // One map serves all the rows. Every row overwrites all eight keys, NULL included,
                // so nothing is left over from the row before; f must take what it needs before it
                // returns.
                QVariantMap d;
                bdd().db().parcourir(sqlDetails, args, [&](sqlite3_stmt* st) {
                    for (int i = 0; i < 8; ++i) {
                        QVariant v;
                        switch (sqlite3_column_type(st, i)) {
                        case SQLITE_INTEGER: v = qint64(sqlite3_column_int64(st, i)); break;
                        case SQLITE_FLOAT: v = sqlite3_column_double(st, i); break;
                        case SQLITE_NULL: break;
                        // fromUtf8 copies the bytes, which is needed because SQLite's pointer does
                        // not outlive the step to the next row.
                        default: v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                        }
                        d.insert(QLatin1String(colonnes[i]), v);
                    }
                    f(d);
                });
            };
        }
        chemin = Dossiers::assurer(Dossiers::documents()) + QStringLiteral("/rapport_taxes_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        // QSaveFile puts the file in place at commit, so an exception while the report is built
        // leaves no partial PDF under this name.
        QSaveFile f(chemin);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error(f.errorString().toStdString());
        rapportPdf(f, du, au, utilisateur, totaux, details, nombre, rapLogo());
        if (!f.commit()) throw std::runtime_error(f.errorString().toStdString());
    } catch (const SqliteErreur& e) {
        // With the screen destroyed there is nothing to reset and nowhere to show a message.
        if (!moi) co_return;
        setBusy(false);
        taxes::toast(this, messageEchecBase(e, QStringLiteral("Le rapport n'a pas pu être établi.")), true);
        co_return;
    } catch (const std::exception& e) {
        if (!moi) co_return;
        setBusy(false);
        taxes::toast(this, QStringLiteral("Erreur PDF: ") + taxes::messageDe(e), true);
        co_return;
    }
    if (!moi) co_return;
    setBusy(false);
    // Set only after a successful commit, so it names a finished file.
    _dernierRapport = chemin;
    QFile lu(chemin);
    // If the file cannot be read back, the report stays on disk and no actions are offered.
    if (!lu.open(QIODevice::ReadOnly)) co_return;
    // The actions on the report; the home does not wait for the choice.
    proposerRapportPdf(this, lu.readAll(), QStringLiteral("rapport_taxes"), Dossiers::documents() + QStringLiteral("/Norvanta"), QString(),
                       QStringLiteral("Rapport Collecte des Taxes"));
}
}
