// The networks screen's operations history: the period's operations as cards in a sheet, and
// their deletion (with a withdrawal's fee row and the cash-ledger movements of both).
#include "mobile_money/resaux.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "mobile_money/rapports_mobile_money.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "synchronisation/choix_date.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace {
// Year first and zero-padded, so comparing two such texts follows the calendar: "2024-02-09" comes
// before "2024-02-10". The history query and the server request both take their period in this
// form.
const QString jourIsoHistorique = QStringLiteral("yyyy-MM-dd");

QString texteHistorique(const QVariantMap& o, const char* cle) { return guichet::texte(o.value(QString::fromLatin1(cle))); }

// The kind's colour on the card: deposits green, withdrawals orange, fees (and the rest) blue.
QColor couleurOperationHistorique(const QString& operation)
{
    // The match is exact: any other text, an empty one or "depot" in lower case included, falls
    // through to the blue.
    if (operation == QStringLiteral("DEPOT")) return QColor(0x2E, 0x7D, 0x32);
    if (operation == QStringLiteral("RETRAIT")) return QColor(0xEF, 0x6C, 0x00);
    return QColor(0x15, 0x65, 0xC0);
}

// One detail line: the label and " :" in a fixed column, the value beside it.
QWidget* _buildMMDetail(QWidget* parent, const QString& libelle, const QString& valeur, bool strong = false)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* l = new QLabel(libelle + QStringLiteral(" :"), w);
    l->setFixedWidth(90);
    l->setStyleSheet(QStringLiteral("font-size:12px;font-weight:500;"));
    auto* v = new QLabel(valeur, w);
    // The value's object name is built from its label, with the first letter in upper case and
    // later spaces removed: "ID Trans" gives "valeurIDTrans". Renaming a label therefore renames
    // the widget too.
    v->setObjectName(QStringLiteral("valeur") + libelle.left(1).toUpper() + libelle.mid(1).remove(QLatin1Char(' ')));
    v->setStyleSheet(strong ? QStringLiteral("font-size:12px;font-weight:bold;color:#1B5E20;") : QStringLiteral("font-size:12px;"));
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(l);
    h->addWidget(v, 1);
    return w;
}

// The history sheet: its period, its rows and its loading flag live and die with it.
class FeuilleHistoriqueMM : public FeuilleBas {
public:
    FeuilleHistoriqueMM(ReseauxPage* page, bool admin) : FeuilleBas(page, 0.9, QStringLiteral("feuilleHistorique")), _page(page), _admin(admin)
    {
        auto* l = new QVBoxLayout(panneau());
        l->setContentsMargins(16, 8, 16, 8);
        mobile_money::poigneeFeuille(l, panneau());
        auto* titre = new QLabel(QStringLiteral("Historique des opérations Mobile Money"), panneau());
        titre->setObjectName(QStringLiteral("titreFeuille"));
        titre->setStyleSheet(QStringLiteral("font-size:16pt;font-weight:bold;"));
        l->addWidget(titre);

        auto* periode = new QHBoxLayout;
        _boutonDebut = guichet::boutonNomme(QStringLiteral("Début"), QStringLiteral("boutonDebut"), panneau());
        _boutonFin = guichet::boutonNomme(QStringLiteral("Fin"), QStringLiteral("boutonFin"), panneau());
        for (auto* b : {_boutonDebut, _boutonFin}) poserIcone(b, QStringLiteral("calendar_today"));
        auto* fleche = etiquetteIcone(QStringLiteral("arrow_forward"), 18, QColor(), panneau());
        auto* reinit = new QToolButton(panneau());
        reinit->setObjectName(QStringLiteral("boutonReinitialiser"));
        reinit->setToolTip(QStringLiteral("Réinitialiser (mois en cours)"));
        reinit->setAccessibleName(reinit->toolTip());
        poserIcone(reinit, QStringLiteral("refresh"));
        periode->addWidget(_boutonDebut, 1);
        periode->addWidget(fleche);
        periode->addWidget(_boutonFin, 1);
        periode->addWidget(reinit);
        l->addLayout(periode);
        auto* trait = new QFrame(panneau());
        trait->setFrameShape(QFrame::HLine);
        trait->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
        l->addWidget(trait);

        _pages = new QStackedWidget(panneau());
        auto* roue = new QProgressBar(_pages);
        roue->setObjectName(QStringLiteral("chargementHistorique"));
        roue->setAccessibleName(QStringLiteral("Chargement"));
        // A range of 0 to 0 makes Qt show a busy bar, since the length of a load is not known.
        roue->setRange(0, 0);
        roue->setTextVisible(false);
        roue->setMaximumWidth(120);
        auto* pageRoue = new QWidget(_pages);
        auto* lr = new QVBoxLayout(pageRoue);
        lr->addWidget(roue, 0, Qt::AlignCenter);
        _vide = new QLabel(QStringLiteral("Aucune opération trouvée"), _pages);
        _vide->setObjectName(QStringLiteral("texteVideHistorique"));
        _vide->setAlignment(Qt::AlignCenter);
        _defile = new QScrollArea(_pages);
        _defile->setObjectName(QStringLiteral("listeHistorique"));
        _defile->setAccessibleName(QStringLiteral("Historique des opérations Mobile Money"));
        _defile->setWidgetResizable(true);
        _defile->setFrameShape(QFrame::NoFrame);
        _defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The order of these three additions fixes the indexes that redessiner() uses: 0 for the
        // loading bar, 1 for the empty text, 2 for the list.
        _pages->addWidget(pageRoue);
        _pages->addWidget(_vide);
        _pages->addWidget(_defile);
        l->addWidget(_pages, 1);

        connect(_boutonDebut, &QPushButton::clicked, this, [this] { choisirJourHistorique(true); });
        connect(_boutonFin, &QPushButton::clicked, this, [this] { choisirJourHistorique(false); });
        // Clearing both ends does not mean "no limit": _loadOperationsMM replaces each missing end
        // with the current month's, and the two buttons go back to their plain labels.
        connect(reinit, &QToolButton::clicked, this, [this] {
            _debut.reset();
            _fin.reset();
            applyFilter();
        });
        connect(page, &QObject::destroyed, this, &FeuilleBas::fermer);
        // _chargement starts as true, so this first drawing shows the loading page without any
        // query. The rows are asked for later, by demarrer().
        redessiner();
    }

    // The first drawing loads the current month.
    void demarrer()
    {
        // Only the first call loads anything. Later reloads (new date, reset, deletion) go
        // straight to applyFilter().
        if (_premierChargement) return;
        _premierChargement = true;
        applyFilter();
    }

    // Loads the period's rows. Loads may overlap (a date changed meanwhile): the one started last
    // is the one shown.
    QCoro::Task<> applyFilter()
    {
        // The sheet or the page may be destroyed while the load waits. Both are held through
        // QPointer, and after the wait no member may be touched until `moi` has been tested.
        QPointer<FeuilleHistoriqueMM> moi(this);
        QPointer<ReseauxPage> page = _page;
        // Each load takes the next number and keeps it. If load 1 is still waiting when a date
        // change starts load 2, _generation is 2, so load 1 drops its rows whether it ends before
        // or after load 2, and the loading page stays until load 2 is done.
        const int generation = ++_generation;
        _chargement = true;
        redessiner();
        if (!page) co_return;
        const std::optional<QDate> debut = _debut, fin = _fin;
        const QList<QVariantMap> lignes = co_await page->_loadOperationsMM(debut, fin);
        if (!moi || generation != _generation) co_return;
        _lignes = lignes;
        _chargement = false;
        redessiner();
    }

private:
    void redessiner()
    {
        // The labels are set before the loading test, so a day just picked shows on its button
        // while its rows are still on the way.
        _boutonDebut->setText(_debut ? _debut->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Début"));
        _boutonFin->setText(_fin ? _fin->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Fin"));
        if (_chargement) {
            _pages->setCurrentIndex(0);
            return;
        }
        if (_lignes.isEmpty()) {
            _pages->setCurrentIndex(1);
            return;
        }
        // Created without a parent: the scroll area takes ownership at setWidget below. The whole
        // list is rebuilt at each drawing, so no pointer to a card may be kept from one drawing to
        // the next.
        auto* contenu = new QWidget;
        auto* v = new QVBoxLayout(contenu);
        v->setSpacing(8);
        for (const QVariantMap& op : _lignes) v->addWidget(_buildMMOperationCard(contenu, op));
        v->addStretch(1);
        // takeWidget gives the old list back to the caller, and deleting it destroys its cards
        // with their buttons. At the first drawing it returns null, which delete accepts.
        delete _defile->takeWidget();
        _defile->setWidget(contenu);
        _pages->setCurrentIndex(2);
    }

    QWidget* _buildMMOperationCard(QWidget* parent, const QVariantMap& op)
    {
        const QString operation = texteHistorique(op, "operation");
        const QColor teinte = couleurOperationHistorique(operation);
        auto* carte = new QFrame(parent);
        carte->setObjectName(QStringLiteral("carteOperation"));
        // The rule names the card's object name because QLabel derives from QFrame: a plain QFrame
        // selector would also draw the border and background around every label inside the card.
        carte->setStyleSheet(QStringLiteral("QFrame#carteOperation{background:palette(base);border:1px solid #E0E0E0;border-radius:10px;}"));
        auto* v = new QVBoxLayout(carte);
        auto* entete = new QHBoxLayout;
        auto* genre = new QLabel(operation, carte);
        genre->setObjectName(QStringLiteral("genreOperation"));
        // One colour serves for both text and background, the latter nearly transparent. For a
        // deposit, the result holds color:#2e7d32 and rgba(46,125,50,30).
        genre->setStyleSheet(QStringLiteral("font-size:12px;font-weight:bold;padding:2px 8px;border-radius:8px;color:%1;background:rgba(%2,%3,%4,30);")
                                     .arg(teinte.name())
                                     .arg(teinte.red())
                                     .arg(teinte.green())
                                     .arg(teinte.blue()));
        auto* reseau = new QLabel(texteHistorique(op, "reseau"), carte);
        reseau->setObjectName(QStringLiteral("reseauOperation"));
        reseau->setStyleSheet(QStringLiteral("font-size:15px;font-weight:bold;"));
        entete->addWidget(genre);
        entete->addWidget(reseau, 1);
        if (_admin) {
            auto* supprimer = new QToolButton(carte);
            supprimer->setObjectName(QStringLiteral("supprimerOperation"));
            // Said with the operation it deletes: the cards' buttons would otherwise all sound alike.
            const QString somme = guichet::montant(guichet::nombre(op.value(QStringLiteral("montant")))) + QLatin1Char(' ') + texteHistorique(op, "devise");
            // simplified() folds the double space that an empty network name or currency would
            // leave in the middle, and trims the ends.
            supprimer->setAccessibleName((QStringLiteral("Supprimer ") + operation + QLatin1Char(' ') + texteHistorique(op, "reseau") + QLatin1Char(' ') + somme)
                                             .simplified());
            supprimer->setToolTip(QStringLiteral("Supprimer"));
            poserIcone(supprimer, QStringLiteral("delete"), QColor(0xD3, 0x2F, 0x2F));
            // The row is captured by value: _lignes is replaced at each load, so a reference into
            // it could dangle by the time the button is pressed.
            connect(supprimer, &QToolButton::clicked, this, [this, op] { supprimerHistorique(op); });
            entete->addWidget(supprimer);
        }
        v->addLayout(entete);
        const QString montant = guichet::montant(guichet::nombre(op.value(QStringLiteral("montant")))) + QLatin1Char(' ') + texteHistorique(op, "devise");
        v->addWidget(_buildMMDetail(carte, QStringLiteral("Montant"), montant, true));
        v->addWidget(_buildMMDetail(carte, QStringLiteral("Date"), ReseauxPage::_formatDate(op.value(QStringLiteral("date_operation")))));
        // Only a missing or null value becomes "Non spécifié"; a value that is present is shown as
        // it stands, even an empty text.
        const auto ouNonSpecifie = [&](const char* cle) {
            const QVariant val = op.value(QString::fromLatin1(cle));
            return !val.isValid() || val.isNull() ? QStringLiteral("Non spécifié") : val.toString();
        };
        v->addWidget(_buildMMDetail(carte, QStringLiteral("Client"), ouNonSpecifie("client")));
        v->addWidget(_buildMMDetail(carte, QStringLiteral("Téléphone"), ouNonSpecifie("tel_client")));
        const QString reference = texteHistorique(op, "idtrans_reseau");
        // Unlike the client and telephone lines, this one is left out altogether when there is no
        // reference.
        if (!reference.isEmpty()) v->addWidget(_buildMMDetail(carte, QStringLiteral("ID Trans"), reference));
        auto* agent = new QLabel(QStringLiteral("Agent: ") + texteHistorique(op, "nom_user"), carte);
        agent->setObjectName(QStringLiteral("agentOperation"));
        agent->setStyleSheet(QStringLiteral("color:#757575;font-size:10px;"));
        v->addWidget(agent);
        return carte;
    }

    QCoro::Task<> choisirJourHistorique(bool debut)
    {
        QPointer<FeuilleHistoriqueMM> moi(this);
        // The calendar opens on the day already chosen for that end, and on today when none was.
        QDate initiale = Horloge::maintenant().date();
        QString aide = QStringLiteral("Fin");
        if (debut) {
            aide = QStringLiteral("Début");
            if (_debut) initiale = *_debut;
        } else if (_fin) {
            initiale = *_fin;
        }
        const std::optional<QDate> jour = co_await choisirDate(this, aide, initiale, QDate(2020, 1, 1), QDate(2100, 1, 1));
        // A cancelled calendar leaves the period and the rows as they were, with no new load.
        if (!moi || !jour) co_return;
        if (debut)
            _debut = *jour;
        else
            _fin = *jour;
        // The task is not awaited: a QCoro task starts at once and runs on by itself when its
        // handle is dropped. The generation number settles any overlap with a load already
        // running.
        applyFilter();
    }

    QCoro::Task<> supprimerHistorique(QVariantMap op)
    {
        // `op` is a parameter taken by value, so it lives in the coroutine and outlasts the
        // confirmation, even if the card it came from is gone by then.
        QPointer<FeuilleHistoriqueMM> moi(this);
        QPointer<ReseauxPage> page = _page;
        const bool oui = co_await confirmerSuppressionDialogue(this, QStringLiteral("confirmerSuppressionOperation"), QStringLiteral("Confirmation"),
                                                              QStringLiteral("Supprimer cette opération ?"));
        if (!moi || !page || !oui) co_return;
        try {
            const QVariant brut = op.value(QStringLiteral("id"));
            bool entier = false;
            // Passing through text with a success flag tells a missing id from a real number: an
            // absent value gives an empty text, which fails and throws, where a plain toInt()
            // would quietly give 0.
            const int id = brut.toString().toInt(&entier);
            if (!entier) throw std::runtime_error("identifiant d'opération invalide");
            co_await page->_deleteOperationMM(id);
            if (!moi) co_return;
            // The reload is awaited so that the success message comes after the list has been
            // refreshed. The sheet and page are tested again because this is one more wait.
            co_await applyFilter();
            if (!moi || !page) co_return;
            guichet::_showSnackbar(page, QStringLiteral("Opération supprimée"), BarreMessage::vert());
        } catch (const SqliteErreur& e) {
            if (moi && page) guichet::_showSnackbar(page, messageEchecBase(e, QStringLiteral("L'opération n'a pas été supprimée.")), BarreMessage::rouge());
        } catch (const std::exception& e) {
            if (moi && page) guichet::_showSnackbar(page, QStringLiteral("Erreur suppression: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        }
    }

    QPointer<ReseauxPage> _page;
    const bool _admin;
    QList<QVariantMap> _lignes;
    // True from the start, so that the sheet opens on the loading page and not on "Aucune
    // opération trouvée" before anything was asked.
    bool _chargement = true;
    bool _premierChargement = false;
    // An empty end stands for the current month's limit, chosen at load time and not stored here.
    std::optional<QDate> _debut, _fin;
    int _generation = 0;
    QPushButton* _boutonDebut = nullptr;
    QPushButton* _boutonFin = nullptr;
    QStackedWidget* _pages = nullptr;
    QLabel* _vide = nullptr;
    QScrollArea* _defile = nullptr;
};
}

QString ReseauxPage::_scopedIdSuc() const
{
    // The empty text has a meaning for the callers: the local history query then adds no branch
    // condition, and the server requests carry an empty id_suc.
    if (_role == QStringLiteral("Admin")) return {};
    return prefs().texte(QStringLiteral("idsuc"));
}

QVariantMap ReseauxPage::_coerceOp(const QVariantMap& brut)
{
    QVariantMap o = brut;
    const QVariant id = brut.value(QStringLiteral("id"));
    if (id.typeId() == QMetaType::QString) {
        bool ok = false;
        const int n = id.toString().toInt(&ok);
        o.insert(QStringLiteral("id"), ok ? n : 0);
    }
    for (const char* cle : {"montant", "montant_retrait", "pourcentage_retrait"}) {
        const QString k = QString::fromLatin1(cle);
        const QVariant v = brut.value(k);
        if (v.typeId() != QMetaType::QString) continue;
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        o.insert(k, ok ? d : 0.0);
    }
    return o;
}

QString ReseauxPage::_formatDate(const QVariant& valeur)
{
    const QString t = guichet::texte(valeur);
    if (t.isEmpty()) return {};
    // The readings go from the text as given, to the text with a "T" in place of spaces, to a bare
    // date taken at midnight. "2024-03-05T14:07:00" gives "05/03/2024 14:07", "2024-03-05" gives
    // "05/03/2024 00:00", and "hier" comes back unchanged.
    QDateTime quand = QDateTime::fromString(t, Qt::ISODate);
    // replace() changes its string in place, hence the temporary copy: `t` must stay intact for
    // the attempts below and as the final fallback.
    if (!quand.isValid()) quand = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
    if (!quand.isValid()) {
        const QDate jour = QDate::fromString(t, Qt::ISODate);
        if (jour.isValid()) quand = QDateTime(jour, QTime(0, 0));
    }
    if (!quand.isValid()) return t;
    return QLocale(QLocale::French).toString(quand, QStringLiteral("dd/MM/yyyy HH:mm"));
}

QCoro::Task<QList<QVariantMap>> ReseauxPage::_loadOperationsMM(std::optional<QDate> debut, std::optional<QDate> fin)
{
    // Everything the load needs is read before the first wait: the screen may close meanwhile.
    const bool enLigne = _enLigne;
    const QString idm = prefs().texte(QStringLiteral("idm"));
    const QString portee = _scopedIdSuc();
    const QDate aujourdhui = Horloge::maintenant().date();
    const QDate premier(aujourdhui.year(), aujourdhui.month(), 1);
    const QString de = debut.value_or(premier).toString(jourIsoHistorique);
    // The last day is found by going to the first of the next month and back one day, which
    // handles every month length: 2024-02-01, then 2024-03-01, then 2024-02-29. Each end has its
    // own default, so a chosen start alone still ends with the current month.
    const QString a = fin.value_or(premier.addMonths(1).addDays(-1)).toString(jourIsoHistorique);
    QList<QVariantMap> lignes;
    try {
        if (enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("list"), "idm", idm, "id_suc", portee, "date_debut", de, "date_fin", a);
            const QJsonObject r = co_await _postOperations(champs, 30);
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) lignes.append(_coerceOp(v.toObject().toVariantMap()));
        } else {
            co_await bdd().database();
            // Deleted operations stay in the table with status '1', so this condition is what
            // hides them. The arguments are bound by position: idm, then the branch if there is
            // one, then the two days.
            QString sql = QStringLiteral("SELECT * FROM operations_mobile_money WHERE status = '0' AND idm = ?");
            QVariantList args{idm};
            if (!portee.isEmpty()) {
                sql += QStringLiteral(" AND id_suc = ?");
                args.append(portee);
            }
            sql += QStringLiteral(" AND date_operation BETWEEN ? AND ? ORDER BY date_operation DESC, id DESC");
            args << de << a;
            lignes = bdd().rawQuery(sql, args);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement opérations MM: ") + QString::fromUtf8(e.what()));
        // Drops the rows already added when the failure came partway, so that the caller never
        // gets part of a period.
        lignes.clear();
    }
    co_return lignes;
}

QCoro::Task<> ReseauxPage::_deleteOperationMM(int id)
{
    // Online, only the id and the new status are sent, and the return comes before the local
    // tables are touched or the synchronisation is notified.
    if (_enLigne) {
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("update_status"), "id", QString::number(id), "status", QStringLiteral("1"));
        co_await _postOperations(champs, 10, true);
        co_return;
    }
    co_await bdd().database();
    bdd().transaction([id](Transaction& t) {
        const Lignes l = t.rawQuery(QStringLiteral("SELECT iu, idm FROM operations_mobile_money WHERE id = ?"), {id});
        // The row is marked and not removed: etat 'no' leaves it waiting to go up, so that the
        // deletion itself can reach the server. An import writes 'ok' there instead.
        t.execute(QStringLiteral("UPDATE operations_mobile_money SET status = '1', etat = 'no' WHERE id = ?"), {id});
        if (l.isEmpty()) return;
        const QString iu = guichet::texte(l.first().value(QStringLiteral("iu"))), idm = guichet::texte(l.first().value(QStringLiteral("idm")));
        // Without this stop, an empty key would match every row of the merchant whose iu_retrait
        // is an empty text, and delete them all. Here only the operation itself is marked.
        if (iu.isEmpty()) return;
        // A withdrawal's fee row goes with it, and the ledger movements of both keys.
        QStringList cles{iu};
        // Gathers the fee rows' own keys, since their ledger movements refer to them and not to
        // the withdrawal. For a withdrawal A with a fee row B whose iu_retrait is A, the list
        // becomes A, B, and the loop below marks the movements of both. A deposit with no linked
        // row keeps just its own key.
        for (const auto& frais : t.rawQuery(QStringLiteral("SELECT iu FROM operations_mobile_money WHERE iu_retrait = ? AND idm = ?"), {iu, idm}))
            if (!guichet::texte(frais.value(QStringLiteral("iu"))).isEmpty()) cles << guichet::texte(frais.value(QStringLiteral("iu")));
        t.execute(QStringLiteral("UPDATE operations_mobile_money SET status = '1', etat = 'no' WHERE iu_retrait = ? AND idm = ?"), {iu, idm});
        for (const QString& cle : cles)
            t.execute(QStringLiteral("UPDATE caisse_change SET status = '1', etat = 'no' WHERE reference = ? AND idm = ?"), {cle, idm});
    });
    // Told after the transaction has returned, one call for each table written; if it throws,
    // neither call is made.
    AutoSyncService::instance().notifyWrite(QStringLiteral("operations_mobile_money"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("caisse_change"));
}

void ReseauxPage::_showHistoryBottomSheet()
{
    // At most one history sheet is kept. The QPointer is null when the former sheet has already
    // been destroyed, so there is then nothing to close.
    if (_feuilleHistorique) _feuilleHistorique->fermer();
    auto* f = new FeuilleHistoriqueMM(this, _role == QStringLiteral("Admin"));
    _feuilleHistorique = f;
    f->ouvrir();
    // The load starts from the event loop, once this method has returned. With `f` as the timer's
    // context, Qt drops the call if the sheet is destroyed first, so the captured pointer is not
    // used after its end.
    QTimer::singleShot(0, f, [f] { f->demarrer(); });
}
}
