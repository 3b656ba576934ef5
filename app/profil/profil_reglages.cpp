/*
 * Builds the settings part of the profile page and applies what the user changes there.
 * construireReglages() lays out switches, fields and buttons from the sector, role and values held
 * in _etat, and registers them in _interrupteurs, _valeurs, _quantites and _conditionnels. A
 * switch click goes through basculer(), which stores the preference and then updates _etat, or
 * hands over to a coroutine where a dialog or a server is involved. Value fields have their own
 * save methods, which find the field in _valeurs by its key and write the preference before any
 * copy goes into _etat.
 */
#include "profil/profile_screen.h"
#include "abonnes/zones_abonnes_screen.h"
#include "comptes/admin_guard.h"
#include "comptes/email_verification_service.h"
#include "comptes/location_service.h"
#include "ecole/terms.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/vue_web.h"
#include "components/whatsapp_phone_field.h"
#include "impression/cachet_recu_screen.h"
#include "import_export/restaurer_page.h"
#include "impression/printer_services_screen.h"
#include "maj/section_mise_a_jour.h"
#include "medias/image_crop_screen.h"
#include "mobile_money/messagerie_financiere_screen.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "profil/dialogue_import_periode.h"
#include "profil/marge_commerciale.h"
#include "profil/outils_profil.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/options_tenant.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "synchronisation/dialogue_envoi_sync.h"
#include "synchronisation/server_manager.h"
#include "synchronisation/sync_stats_screen.h"
#include "components/registre_ecrans.h"
#include "utilisateurs/gestion_utilisateurs.h"
#include <QButtonGroup>
#include <QCborMap>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

using namespace profil_ui;

// ---------------------------------------------------------------------------------------------
// Settings sections

Interrupteur* ProfileScreen::interrupteur(QVBoxLayout* l, const QString& cle, const QString& libelle, const QString& texteNote)
{
    // Builds one row: the label, the switch and, when texteNote is not empty, a note below them.
    // The row's parent is the widget that owns l, so l should already be set on one. The row is
    // the last thing added to l, which lets a caller find it again, and the switch is what is
    // returned.
    QWidget* parent = l->parentWidget();
    auto* ligne = new QWidget(parent);
    // The object names of the row and the switch are built from the key, so renaming a key renames
    // its widgets as well as its preference.
    ligne->setObjectName(QStringLiteral("ligne_") + cle);
    auto* lv = new QVBoxLayout(ligne);
    lv->setContentsMargins(0, 2, 0, 2);
    auto* lh = new QHBoxLayout;
    auto* etiquette = new QLabel(libelle, ligne);
    etiquette->setWordWrap(true);
    auto* s = new Interrupteur(ligne);
    s->setObjectName(QStringLiteral("interrupteur_") + cle);
    // Some labels end with spaces meant for the display; the accessible name drops them.
    s->setAccessibleName(libelle.trimmed());
    etiquette->setBuddy(s);
    lh->addWidget(etiquette, 3);
    lh->addWidget(s, 1, Qt::AlignRight);
    lv->addLayout(lh);
    if (!texteNote.isEmpty()) lv->addWidget(note(texteNote, ligne));
    // The switch shows the stored position: a handler that waits keeps it until it ends.
    connect(s, &Interrupteur::clicked, this, [this, s, cle](bool on) {
        s->setChecked(_etat.on(cle));
        // The task is not awaited here: it runs at once up to its first wait and goes on from the
        // event loop. basculer() takes the key by value, so its frame owns a copy for that time.
        basculer(cle, on);
    });
    // One switch per key: a second row built with the same key would replace this entry, and the
    // first switch could no longer be found through it.
    _interrupteurs.insert(cle, s);
    l->addWidget(ligne);
    return s;
}

// Ties a section to a condition by adding the pair to _conditionnels; nothing is evaluated or
// hidden at this point. The condition is a function rather than a bool so that it can be asked
// again against the current _etat, for instance after a switch has changed.
void ProfileScreen::siAllume(QWidget* section, std::function<bool()> condition)
{
    _conditionnels.append({section, std::move(condition)});
}

// A card mention: two lines, 80 characters at most, stored as typed on every change.
void ProfileScreen::mentionDeCarte(QVBoxLayout* l, QWidget* parent, const QString& cle, const QString& libelle)
{
    auto* et = new QLabel(libelle, parent);
    et->setObjectName(QStringLiteral("etiquette_") + cle);
    // The stored text is given to the constructor, before textChanged is connected, so opening the
    // page writes nothing.
    auto* mention = new QPlainTextEdit(_etat.valeur(cle), parent);
    mention->setObjectName(QStringLiteral("valeur_") + cle);
    mention->setAccessibleName(libelle);
    mention->setPlaceholderText(QStringLiteral("Ex : Cette carte est strictement personnelle."));
    // The height follows the font: with a line spacing of 17 pixels, the field is 2 × 17 + 18 = 52
    // pixels high.
    mention->setFixedHeight(mention->fontMetrics().lineSpacing() * 2 + 18);
    mention->setTabChangesFocus(true);
    et->setBuddy(mention);
    connect(mention, &QPlainTextEdit::textChanged, this, [mention, cle] {
        // setPlainText() emits textChanged again, so the cut text is stored by the nested call and
        // this one just returns. A paste of 95 characters is cut to 80; the nested call sees 80,
        // passes the test and writes them. The cursor is then moved to the end, because
        // setPlainText() puts it back at the start.
        if (mention->toPlainText().size() > 80) {
            mention->setPlainText(mention->toPlainText().left(80));
            mention->moveCursor(QTextCursor::End);
            return;
        }
        prefs().setString(cle, mention->toPlainText());
    });
    l->addWidget(et);
    l->addWidget(mention);
}

// Adds the settings to lf in a fixed order. Sector and role are read once, here: the blocks for a
// school, a gym, card savings, an exchange office or an administrator exist only if they matched
// at that moment, and the _valeurs entries of a block that was not built are missing. Sections
// that may come and go while the page is open are registered with siAllume().
void ProfileScreen::construireReglages(QVBoxLayout* lf)
{
    auto* sections = new QWidget(_page);
    sections->setObjectName(QStringLiteral("reglagesProfil"));
    auto* l = new QVBoxLayout(sections);
    l->setContentsMargins(0, 8, 0, 8);
    lf->addWidget(sections);
    const QString secteur = _etat.champ(QStringLiteral("secteur"));
    const bool admin = _etat.estAdmin();
    auto& p = prefs();

    // These switches need no code of their own: the key names the preference, the state entry and
    // the widgets, and basculer() stores it as it is.
    interrupteur(l, QStringLiteral("tot_ca"), QStringLiteral("Afficher le total mensuel du client sur la facture : "));
    interrupteur(l, QStringLiteral("ventes_credit_actif"), QStringLiteral("Désactiver les ventes à crédit : "));
    interrupteur(l, QStringLiteral("qte_dans_proforma"), QStringLiteral("Afficher Quantité dans les factures pro forma : "));
    interrupteur(l, QStringLiteral("aligner_entete_pied_gauche"),
                 QStringLiteral("Aligner le bloc d'en bas d'Entête et pied de page de la facture à gauche ?  "));

    // 5. The sector's manual.
    auto* tutoriel = new CarteEntree(QStringLiteral("tutoriel"), QStringLiteral("open_in_new"), QStringLiteral("Tutoriel et guide d'utilisation"),
                                     QStringLiteral("Manuel du secteur : fonctionnalités, cas d'usage et nouveautés."), sections);
    connect(tutoriel, &QPushButton::clicked, this, [this] { _ouvrirTutoriel(); });
    l->addWidget(tutoriel);

    // 6. School block.
    if (isEcoleSector(secteur)) {
        auto* bloc = new QWidget(sections);
        bloc->setObjectName(QStringLiteral("blocEcole"));
        auto* lb = new QVBoxLayout(bloc);
        lb->setContentsMargins(0, 0, 0, 0);
        // Passing lb instead of l puts the row inside bloc, since interrupteur() takes the parent
        // from the layout it is given.
        interrupteur(lb, QStringLiteral("ne_pas_afficher_reste_payer"),
                     QStringLiteral("Ne pas afficher les totaux synthèses pour chaque frais sur le reçu ?  "));
        // The learner word follows the sector: a student at a university, a pupil elsewhere.
        const QString eleve = Terms::eleveMin();
        auto* titre = titreGras(QStringLiteral("Présence & carte d'") + eleve + QStringLiteral(" (") + Terms::secteur() + QStringLiteral(")"), bloc);
        titre->setObjectName(QStringLiteral("titreEcole"));
        lb->addWidget(titre);
        lb->addWidget(note(QStringLiteral("Horaires officiels utilisés pour calculer les retards d'arrivée et de sortie."), bloc));
        auto* heures = new QHBoxLayout;
        // The first turn builds the start field, the second the end field. Both are read-only: a
        // touch opens the time dialog, which writes the new text back through _valeurs, so an hour
        // reaches these fields only in the HH:mm form.
        for (bool debut : {true, false}) {
            const QString cle = debut ? QStringLiteral("ecole_heure_debut") : QStringLiteral("ecole_heure_fin");
            const QString libelle = debut ? QStringLiteral("Heure début de cours") : QStringLiteral("Heure fin de cours");
            auto* boite = new QVBoxLayout;
            auto* e = new ChampTouche(bloc);
            e->setObjectName(QStringLiteral("valeur_") + cle);
            e->setAccessibleName(libelle);
            e->setReadOnly(true);
            e->setText(_etat.valeur(cle));
            e->surTouche = [this, debut] { _pickEcoleHeure(debut); };
            auto* et = new QLabel(libelle, bloc);
            et->setBuddy(e);
            boite->addWidget(et);
            boite->addWidget(e);
            heures->addLayout(boite);
            _valeurs.insert(cle, e);
        }
        lb->addLayout(heures);
        interrupteur(lb, QStringLiteral("ecole_samedi_ouvre"), QStringLiteral("Le samedi est-il un jour ouvré (compté dans la présence) ?"));
        interrupteur(lb, QStringLiteral("ecole_commerce"),
                     QStringLiteral("Afficher les fonctions commerciales (produits, stock, catégories, bénéfices, pro forma, bureau de "
                                    "change…) dans le menu ?"));
        mentionDeCarte(lb, bloc, QStringLiteral("ecole_card_mention"), QStringLiteral("Mention bas de carte d'") + eleve);
        l->addWidget(bloc);
    }

    // 7. Worker card mention.
    mentionDeCarte(l, sections, QStringLiteral("carte_service_mention"), QStringLiteral("Mention bas de carte de service (travailleurs)"));

    // 8. Gym check-in model.
    if (secteur == QLatin1String("SALLE DE SPORT")) {
        auto* bloc = carte(sections, QStringLiteral("blocGym"));
        auto* lb = new QVBoxLayout(bloc);
        lb->addWidget(titreGras(QStringLiteral("Modèle de prélèvement de présence des abonnés"), bloc));
        lb->addWidget(note(QStringLiteral("Choisissez comment l'abonné enregistre sa venue à la salle. Un seul modèle est actif à la fois."), bloc));
        auto* groupe = new QButtonGroup(bloc);
        // Each entry holds the stored value, the title and the explanation. The first of them, A,
        // B or C, is what gym_checkin_model contains and what ends the button's object name.
        const QList<std::array<QString, 3>> modeles = {
            {QStringLiteral("A"), QStringLiteral("A — QR de l'abonné scanné à l'accueil"),
             QStringLiteral("Chaque abonné a son QR personnel. Un poste à l'accueil le scanne avec l'application. Présence physique garantie.")},
            {QStringLiteral("B"), QStringLiteral("B — QR de la salle scanné par l'abonné"),
             QStringLiteral("Une affiche QR à l'entrée. L'abonné scanne avec son propre smartphone, ouvre la page web de la salle et "
                            "s'identifie. Aucun matériel requis.")},
            {QStringLiteral("C"), QStringLiteral("C — QR tournant (anti-fraude)"),
             QStringLiteral("Le QR affiché à l'accueil change toutes les 30–60 s. L'abonné scanne avec son tél ; la présence n'est "
                            "validée que si le jeton est encore frais. Garantit la présence réelle.")}};
        for (const auto& m : modeles) {
            auto* r = new QRadioButton(m[1], bloc);
            r->setObjectName(QStringLiteral("gym_") + m[0]);
            r->setAccessibleName(m[1]);
            // When the state holds none of the three letters, no button is lit, and nothing is
            // written until one is clicked.
            r->setChecked(_etat.valeur(QStringLiteral("gym_checkin_model")) == m[0]);
            groupe->addButton(r);
            // setChecked() does not emit clicked, so lighting the current choice above cannot
            // write it back. The handler keeps its own copy of the letter, because the list is
            // gone once the page is built.
            connect(r, &QRadioButton::clicked, this, [this, v = m[0]] { _setGymCheckinModel(v); });
            lb->addWidget(r);
            auto* n = note(m[2], bloc);
            n->setContentsMargins(24, 0, 0, 4);
            lb->addWidget(n);
        }
        l->addWidget(bloc);
    }

    // 9. Card savings.
    if (secteur == QLatin1String("EPARGNE A LA CARTE")) {
        auto* bloc = carte(sections, QStringLiteral("blocCarteEpargne"));
        auto* lb = new QVBoxLayout(bloc);
        lb->addWidget(titreGras(QStringLiteral("Prix de la carte d'épargne"), bloc));
        lb->addWidget(note(QStringLiteral("Montant proposé par défaut à l'achat d'une nouvelle carte (modifiable à la création)."), bloc));
        auto* ligne = new QHBoxLayout;
        auto* prix = new QLineEdit(_etat.valeur(QStringLiteral("prix_carte_epargne")), bloc);
        prix->setObjectName(QStringLiteral("valeur_prix_carte_epargne"));
        prix->setAccessibleName(QStringLiteral("Prix de la carte"));
        prix->setPlaceholderText(QStringLiteral("Prix de la carte"));
        // The price is stored, trimmed, on each change, as this block has no save action. The
        // first text was set before the connection, so showing the page stores nothing.
        connect(prix, &QLineEdit::textChanged, this, [](const QString& t) { prefs().setString(QStringLiteral("prix_carte_epargne"), t.trimmed()); });
        auto* devise = new QComboBox(bloc);
        devise->setObjectName(QStringLiteral("valeur_devise_carte"));
        devise->setAccessibleName(QStringLiteral("Devise de la carte"));
        // addItems() selects the first entry of the empty box, USD, and setCurrentText() then
        // moves to the stored currency if the list has it. Both run before the connection below;
        // otherwise merely opening the page would store a currency.
        devise->addItems({QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("EURO"), QStringLiteral("FCFA")});
        devise->setCurrentText(_etat.valeur(QStringLiteral("devise_carte")));
        connect(devise, &QComboBox::currentTextChanged, this, [this](const QString& t) {
            _etat.valeurs.insert(QStringLiteral("devise_carte"), t);
            prefs().setString(QStringLiteral("devise_carte"), t);
        });
        ligne->addWidget(prix, 2);
        ligne->addWidget(devise, 1);
        lb->addLayout(ligne);
        l->addWidget(bloc);
    }

    // 10. Default quantity.
    {
        auto* bloc = new QWidget(sections);
        bloc->setObjectName(QStringLiteral("blocQuantite"));
        auto* lb = new QVBoxLayout(bloc);
        lb->setContentsMargins(0, 0, 0, 0);
        lb->addWidget(titreGras(QStringLiteral("Quantité par défaut"), bloc));
        auto* ligne = new QHBoxLayout;
        // Pairs of the label shown and the word stored in quantite_vente: choosing 0.5 stores
        // zero5, not the number.
        const QList<QPair<QString, QString>> pas = {{QStringLiteral("1"), QStringLiteral("one")},
                                                    {QStringLiteral("0.5"), QStringLiteral("zero5")},
                                                    {QStringLiteral("0.25"), QStringLiteral("zero25")}};
        for (const auto& [libelle, valeur] : pas) {
            auto* s = new Interrupteur(bloc);
            s->setObjectName(QStringLiteral("quantite_") + valeur);
            s->setAccessibleName(libelle);
            auto* et = new QLabel(libelle, bloc);
            et->setBuddy(s);
            ligne->addWidget(et);
            connect(s, &Interrupteur::clicked, this, [this, valeur = valeur](bool on) {
                // Turning the lit switch off does nothing: one step is always chosen.
                if (on && prefs().setString(QStringLiteral("quantite_vente"), valeur)) _etat.quantiteVente = valeur;
                // Runs whether or not something was stored: a click that turns the lit switch off
                // has to end with that switch lit again.
                actualiser();
            });
            // The list keeps the order of pas, that is 1, 0.5, 0.25. Position is the only link it
            // holds between a switch and its step, so the order must not change on one side alone.
            _quantites.append(s);
            ligne->addWidget(s);
        }
        ligne->addStretch();
        lb->addLayout(ligne);
        l->addWidget(bloc);
    }

    interrupteur(l, QStringLiteral("service_abonnement"), QStringLiteral("Proposez-vous des services en abonnement? "));
    if (isHotelSector(secteur))
        interrupteur(l, QStringLiteral("hotel_ancienne_config"),
                     QStringLiteral("Utiliser l'ancienne configuration hôtel (tableau de bord d'origine) ? "));
    interrupteur(l, QStringLiteral("envoyer_sms"), QStringLiteral("Envoyer SMS aux clients pour chaque transaction? "));
    interrupteur(l, QStringLiteral("vente_gros_detail"),
                 QStringLiteral("Vendre en gros et détail en tenant compte de nombre de pièces dans un carton ou paquet ?"));
    interrupteur(l, QStringLiteral("gerer_fournisseur"), QStringLiteral("Gérer les produits par Fournisseur"));
    interrupteur(l, QStringLiteral("gerer_les_produits_avec_date_expiration"), QStringLiteral("Gérer les produits avec date expiration"));
    interrupteur(l, QStringLiteral("reservation_facture"), QStringLiteral("Activer la réservation des factures"));

    // 18. Invoice title and number prefix.
    if (admin) {
        // Without the administrator role the switch, the card and its two entries in _valeurs do
        // not exist. _saveFacture() reads those entries, so it depends on this branch having run.
        interrupteur(l, QStringLiteral("personaliser_facture"), QStringLiteral("Personnaliser le nom et numéro de la facture"));
        auto* c = carte(sections, QStringLiteral("carteFacture"));
        auto* lc = new QVBoxLayout(c);
        lc->addWidget(titreGras(QStringLiteral("Personnaliser les éléments de facture"), c));
        // The key itself begins with valeur_ and the object name adds the same prefix, hence the
        // doubled form. The entry in _valeurs below uses the plain key, which is the one
        // _saveFacture() looks up.
        auto* initial = champAvecEnregistrer(lc, c, QStringLiteral("valeur_valeur_initial_facture"), QStringLiteral("Initial de la facture"),
                                             _etat.champ(QStringLiteral("valeur_initial_facture")), [this] { _saveFacture(true); });
        // The lengths 4 and 25 appear again in _saveFacture(). They have to change together, or
        // the field would accept a text that the save then refuses.
        initial->setMaxLength(4);
        auto* mention = champAvecEnregistrer(lc, c, QStringLiteral("valeur_mention_facture_personalise"), QStringLiteral("Mention facture"),
                                             _etat.champ(QStringLiteral("mention_facture_personalise")), [this] { _saveFacture(false); });
        mention->setMaxLength(25);
        _valeurs.insert(QStringLiteral("valeur_initial_facture"), initial);
        _valeurs.insert(QStringLiteral("mention_facture_personalise"), mention);
        siAllume(c, [this] { return _etat.on(QStringLiteral("personaliser_facture")); });
        l->addWidget(c);
    }

    interrupteur(l, QStringLiteral("fidelite_client"), QStringLiteral("Gérer la fidelité des clients"));
    interrupteur(l, QStringLiteral("ne_pas_afficher_total_converti_sur_facture"), QStringLiteral("Ne pas afficher le total converti sur la facture"));
    interrupteur(l, QStringLiteral("internet_only"), QStringLiteral("Dépendre à 100% d'internet"));
    interrupteur(l, QStringLiteral("auto_sync_active"), QStringLiteral("Envoi automatique des données en ligne"));

    // 23. The synchronisation statistics.
    auto* donnees = new CarteEntree(QStringLiteral("donneesEnLigne"), QStringLiteral("cloud_upload"), QStringLiteral("Données en ligne (statistiques)"),
                                    QStringLiteral("Voir les enregistrements non encore envoyés et forcer l'envoi"), sections);
    connect(donnees, &QPushButton::clicked, this, [this] { ouvrirDonneesEnLigne(0); });
    l->addWidget(donnees);

    interrupteur(l, QStringLiteral("vente_stock_insuffisant"), QStringLiteral("Autoriser la vente même si le stock est insuffisant"));
    interrupteur(l, QStringLiteral("convertir_total_usd"),
                 QStringLiteral("Convertir le total en USD dans le rapport des ventes\n(si la période est uniquement en FC, via le taux)"));

    // 26. Lots order.
    {
        auto* ligne = new QHBoxLayout;
        auto* et = new QLabel(QStringLiteral("Écoulement des lots à la vente\n(produits avec date d'expiration)"), sections);
        auto* choix = new QComboBox(sections);
        choix->setObjectName(QStringLiteral("valeur_ordre_lots_vente"));
        choix->setAccessibleName(QStringLiteral("Écoulement des lots à la vente"));
        choix->addItem(QStringLiteral("Ancien lot d'abord"), QStringLiteral("croissant"));
        choix->addItem(QStringLiteral("Récent lot d'abord"), QStringLiteral("decroissant"));
        // A missing or unknown order gives -1 and falls back to entry 0, the oldest lot first.
        // That only sets what is displayed; no preference is written for it.
        const int i = choix->findData(_etat.valeur(QStringLiteral("ordre_lots_vente")));
        choix->setCurrentIndex(i < 0 ? 0 : i);
        et->setBuddy(choix);
        // activated is emitted for a choice made by the user and not by setCurrentIndex() above.
        // What is stored is the data of the entry, such as decroissant, and not its label, so the
        // wording can change freely.
        connect(choix, &QComboBox::activated, this, [this, choix](int) {
            const QString v = choix->currentData().toString();
            if (prefs().setString(QStringLiteral("ordre_lots_vente"), v)) _etat.valeurs.insert(QStringLiteral("ordre_lots_vente"), v);
        });
        ligne->addWidget(et, 1);
        ligne->addWidget(choix);
        // This row is added as a layout, so unlike the rows made by interrupteur() it has no
        // single widget that could be handed to siAllume().
        l->addLayout(ligne);
    }

    // 27. Exchange cash ledger.
    if (secteur == QLatin1String("CHANGE ET MOBILE MONEY")) {
        interrupteur(l, QStringLiteral("gestion_solde_caisse"), QStringLiteral("Gérer le solde de caisse"));
        interrupteur(l, QStringLiteral("solde_conditionne_sortie"), QStringLiteral("Conditionner les sorties par les fonds disponibles"));
        // interrupteur() returns the switch and not its row, so the row is taken as the last item
        // of l. This has to follow the call directly: a widget added in between would be tied to
        // gestion_solde_caisse in its place.
        siAllume(l->itemAt(l->count() - 1)->widget(), [this] { return _etat.on(QStringLiteral("gestion_solde_caisse")); });
    }

    // 28. Loyalty.
    {
        auto* bloc = new QWidget(sections);
        bloc->setObjectName(QStringLiteral("blocFidelite"));
        auto* lb = new QVBoxLayout(bloc);
        lb->setContentsMargins(0, 0, 0, 0);
        interrupteur(lb, QStringLiteral("ne_pas_considerer_point_par_produit"),
                     QStringLiteral("Ne pas considérer les points par produits mais point par valeur total de facture"));
        auto* c = carte(bloc, QStringLiteral("carteFidelite"));
        auto* lc = new QVBoxLayout(c);
        lc->addWidget(titreGras(QStringLiteral("Paramètres de fidélité"), c));
        // Without a known currency the amount labels carry no unit; the fields work all the same.
        const QString devise = _etat.devise.value_or(QString());
        // The first turn builds the pair for earning points, the second the pair for spending
        // them. Each pair links a number of points to an amount under two keys of its own, and the
        // same bool later tells _sauvegarderPointsFidelite() which pair to store.
        for (bool utilisation : {false, true}) {
            lc->addWidget(new QLabel(utilisation ? QStringLiteral("2. Utilisation des points") : QStringLiteral("1. Cumule des points"), c));
            auto* paire = new QHBoxLayout;
            const QString clePoints = utilisation ? QStringLiteral("points_fidelite_utilisation") : QStringLiteral("points_fidelite");
            const QString cleMontant = utilisation ? QStringLiteral("montant_points_utilisation") : QStringLiteral("montant_points");
            for (const QString& cle : {clePoints, cleMontant}) {
                auto* boite = new QVBoxLayout;
                const QString libelle = cle == clePoints ? QStringLiteral("Nbre de pts") : QStringLiteral("Montant ") + devise;
                auto* e = champAvecEnregistrer(boite, c, QStringLiteral("valeur_") + cle, libelle, _etat.valeur(cle),
                                               [this, utilisation] { _sauvegarderPointsFidelite(utilisation); });
                _valeurs.insert(cle, e);
                paire->addLayout(boite);
            }
            lc->addLayout(paire);
            // Typing saves the pair once both fields hold text, after the frame is drawn.
            for (const QString& cle : {clePoints, cleMontant}) {
                // The connections are made in a second loop, once both fields are in _valeurs.
                // Their first texts are already set by then, so building the page triggers no
                // save.
                const QString autre = cle == clePoints ? cleMontant : clePoints;
                // Any change (typed or set through the accessibility layer); the value it saved is
                // not saved again.
                connect(_valeurs[cle], &QLineEdit::textChanged, this, [this, cle, autre, utilisation](const QString& t) {
                    // Three cases save nothing: an emptied field, a pair whose other half is still
                    // empty, and a text equal to the one in the state. With 10 points stored and
                    // an amount present, typing one more 0 gives 100 and saves; with the amount
                    // still empty, the points wait until its first character is typed.
                    if (t.isEmpty() || _valeurs[autre]->text().isEmpty() || t == _etat.valeur(cle)) return;
                    // Using this as the context drops the pending call if the screen is destroyed
                    // first. The method reads the fields when it runs and does not use t, so it
                    // stores what they hold by then.
                    QTimer::singleShot(0, this, [this, utilisation] { _sauvegarderPointsFidelite(utilisation); });
                });
            }
        }
        {
            auto* boite = new QVBoxLayout;
            auto* e = champAvecEnregistrer(boite, c, QStringLiteral("valeur_nombre_jour_point"), QStringLiteral("Validité des points en Jours"),
                                           _etat.valeur(QStringLiteral("nombre_jour_point")), [this] { _saveNombreJourPoints(); });
            _valeurs.insert(QStringLiteral("nombre_jour_point"), e);
            // Same pattern for a single field. The test for an empty text belongs here, because
            // _saveNombreJourPoints() stores whatever the field contains.
            connect(e, &QLineEdit::textChanged, this, [this](const QString& t) {
                if (!t.isEmpty() && t != _etat.valeur(QStringLiteral("nombre_jour_point")))
                    QTimer::singleShot(0, this, [this] { _saveNombreJourPoints(); });
            });
            lc->addLayout(boite);
        }
        // Created without text and kept as a member, so that it can be filled after the page is
        // built.
        _equivalence = new QLabel(c);
        _equivalence->setObjectName(QStringLiteral("equivalence"));
        lc->addWidget(_equivalence);
        lb->addWidget(c);

        auto* cp = carte(bloc, QStringLiteral("cartePointsProduit"));
        auto* lp = new QVBoxLayout(cp);
        lp->addWidget(titreGras(QStringLiteral("Points par produit"), cp));
        lp->addWidget(note(QStringLiteral("Définir le nombre de points pour tous les produits"), cp));
        // Starts empty, since the number is applied to the products and not kept as a preference.
        // The field's own save action and the button below run the same method.
        auto* points = champAvecEnregistrer(lp, cp, QStringLiteral("valeur_points_produit"), QStringLiteral("Points par produit"), {},
                                            [this] { _sauvegarderPointsProduit(); });
        points->setPlaceholderText(QStringLiteral("Saisir le nombre de points"));
        _valeurs.insert(QStringLiteral("points_produit"), points);
        auto* appliquer = new QPushButton(QStringLiteral("Appliquer"), cp);
        appliquer->setObjectName(QStringLiteral("appliquerPointsProduit"));
        appliquer->setAccessibleName(QStringLiteral("Appliquer les points par produit"));
        appliquer->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;padding:8px;border-radius:8px;}"));
        connect(appliquer, &QPushButton::clicked, this, [this] { _sauvegarderPointsProduit(); });
        lp->addWidget(appliquer);
        lp->addWidget(note(QStringLiteral("Cette action mettra à jour tous vos produits avec le nombre de points saisi"), cp));
        lb->addWidget(cp);
        // The condition covers the whole block: the switch about points per product, the
        // parameters card and the product card follow fidelite_client together.
        siAllume(bloc, [this] { return _etat.on(QStringLiteral("fidelite_client")); });
        l->addWidget(bloc);
    }

    // 29. Commercial margin.
    interrupteur(l, QStringLiteral("activer_marge_commercial"),
                 QStringLiteral("Activer la marge commerciale pour générer automatiquement les prix de vente"));
    {
        auto* c = carte(sections, QStringLiteral("carteMarge"));
        auto* lc = new QVBoxLayout(c);
        lc->addWidget(titreGras(QStringLiteral("Marge commerciale"), c));
        _margeActuelle = note({}, c);
        _margeActuelle->setObjectName(QStringLiteral("margeActuelle"));
        lc->addWidget(_margeActuelle);
        auto* et = new QLabel(QStringLiteral("Marge commerciale en %"), c);
        auto* marge = new QLineEdit(_etat.valeur(QStringLiteral("valeur_marge_commercial")), c);
        marge->setObjectName(QStringLiteral("valeur_marge"));
        marge->setAccessibleName(et->text());
        marge->setPlaceholderText(QStringLiteral("Saisir la Marge commerciale en %"));
        et->setBuddy(marge);
        // Registered as marge, not under the preference name valeur_marge_commercial;
        // _sauvegarderMargeProduit() looks the field up by this short key.
        _valeurs.insert(QStringLiteral("marge"), marge);
        lc->addWidget(et);
        lc->addWidget(marge);
        auto* appliquer = new QPushButton(QStringLiteral("Appliquer"), c);
        appliquer->setObjectName(QStringLiteral("appliquerMarge"));
        appliquer->setAccessibleName(QStringLiteral("Appliquer la marge"));
        appliquer->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;padding:8px;border-radius:8px;}"));
        // Typing a margin stores nothing, unlike the loyalty fields: it acts on the sale prices,
        // so it goes through this button and the confirmation that follows.
        connect(appliquer, &QPushButton::clicked, this, [this] { _sauvegarderMargeProduit(); });
        lc->addWidget(appliquer);
        lc->addWidget(note(QStringLiteral("Cette action modifiera les prix de vente de tous vos produits en appliquant le pourcentage saisi."), c));
        siAllume(c, [this] { return _etat.on(QStringLiteral("activer_marge_commercial")); });
        l->addWidget(c);
    }

    interrupteur(l, QStringLiteral("payer_abonnement_date_stricte"),
                 QStringLiteral("Trouver la date de réabonnement sur base de la date de souscription ? (uniquement pour les service "
                                "d'abonnement)"));

    // 31. Administrator block.
    if (admin) {
        interrupteur(l, QStringLiteral("conditionner_suppression_commande"),
                     QStringLiteral("Conditionner la suppression ou la modification par un mot de passe Admin ?"),
                     QStringLiteral("Désactivé par défaut. Une fois activé, le mot de passe est demandé pour supprimer une ligne du panier, "
                                    "changer sa quantité, son prix ou sa remise, et pour rajouter de la quantité à un article déjà encaissé."));
        // Two levels apply here. conditionMessagerie decides whether the switch and both buttons
        // exist at all; the messagerie_financiere switch then governs the letter button only, and
        // the stamp button does not depend on it.
        if (_etat.conditionMessagerie) {
            interrupteur(l, QStringLiteral("messagerie_financiere"), QStringLiteral("Messagerie financière ?"),
                         QStringLiteral("Courrier attestant un mouvement de fonds : montant en chiffres et en toutes lettres, signature et "
                                        "cachet. Exportable en PDF ou en image haute définition."));
            auto* lettre = new QPushButton(QStringLiteral("Générer une messagerie financière"), sections);
            lettre->setObjectName(QStringLiteral("genererMessagerie"));
            lettre->setAccessibleName(lettre->text());
            connect(lettre, &QPushButton::clicked, this, [this] {
                // Without a navigator around this widget the click does nothing, and no screen is
                // created.
                if (auto* nav = navigateurDe(this)) nav->push(new MessagerieFinanciereScreen);
            });
            siAllume(lettre, [this] { return _etat.on(QStringLiteral("messagerie_financiere")); });
            l->addWidget(lettre);
            auto* cachet = new QPushButton(QStringLiteral("Cachet sur les reçus"), sections);
            cachet->setObjectName(QStringLiteral("cachetRecus"));
            cachet->setAccessibleName(cachet->text());
            cachet->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #1565c0;color:#1565c0;padding:8px;border-radius:8px;}"));
            connect(cachet, &QPushButton::clicked, this, [this] {
                if (auto* nav = navigateurDe(this)) nav->push(new CachetRecuScreen);
            });
            l->addWidget(cachet);
        }
        // Permission and choice are two preferences: dime_autorisee decides whether the switch is
        // offered, dime_active holds its position and is handled by basculerDime().
        if (p.texte(QStringLiteral("dime_autorisee")) == oui)
            interrupteur(l, QStringLiteral("dime_active"), QStringLiteral("Calculer la dîme (1/10, part de Dieu) ?"),
                         QStringLiteral("Ajoute au rapport de profit, par devise, une colonne 1/10 calculée sur le solde (entrées moins "
                                        "sorties), puis le solde net après dîme."));
    }

    // 32-33. Update card and printers.
    l->addWidget(new MiseAJourSection(sections));
    auto* imprimantes = new CarteEntree(QStringLiteral("imprimantes"), QStringLiteral("print"), QStringLiteral("Imprimantes"),
                                        QStringLiteral("Tickets, factures A4, étiquettes : ajouter, tester et choisir l'imprimante de ce poste"),
                                        sections);
    connect(imprimantes, &QPushButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new PrinterServicesScreen);
    });
    l->addWidget(imprimantes);

    interrupteur(l, QStringLiteral("colonne_emplacement_produit"), QStringLiteral("Ajouter la colonne emplacement des produits ?"));
    interrupteur(l, QStringLiteral("afficher_qrcode"), QStringLiteral("Générer et afficher le QRCode sur chaque facture ou reçu imprimé ?"));
    interrupteur(l, QStringLiteral("afficher_logo"), QStringLiteral("Ne pas afficher le logo sur la facture ou reçu"));
    interrupteur(l, QStringLiteral("reseau_local_serveur"), QStringLiteral("Désigner cet appareil comme étant serveur local "));
    {
        // The panel is built even when this device is not the server, then tied to the switch.
        // Turning on reseau_local affects it too, because basculer() then clears
        // reseau_local_serveur in the state.
        auto* serveurLocal = new ServerManager(sections);
        siAllume(serveurLocal, [this] { return _etat.on(QStringLiteral("reseau_local_serveur")); });
        l->addWidget(serveurLocal);
    }
    interrupteur(l, QStringLiteral("reseau_local"), QStringLiteral("Dépendre de serveur local pour le stock?"));
    interrupteur(l, QStringLiteral("clients_pre"), QStringLiteral("Vendre aux clients pré-enregistrés ?  "));

    // Exchange rates: only where the store already turned the exchange operations on.
    if (_etat.on(QStringLiteral("operation_change"))) {
        // The entries taux_achat and taux_vente, which _saveTaux() reads, are added to _valeurs in
        // this branch. The condition registered below handles one direction only: the card can
        // follow operation_change being turned off later, but if it was off while the page was
        // built, there is no card to show.
        auto* c = carte(sections, QStringLiteral("carteTaux"));
        auto* lc = new QVBoxLayout(c);
        _valeurs.insert(QStringLiteral("taux_achat"),
                        champAvecEnregistrer(lc, c, QStringLiteral("valeur_taux_achat"), QStringLiteral("Taux d'Achat"),
                                             _etat.valeur(QStringLiteral("taux_achat")), [this] { _saveTaux(true); }));
        _valeurs.insert(QStringLiteral("taux_vente"),
                        champAvecEnregistrer(lc, c, QStringLiteral("valeur_taux_vente"), QStringLiteral("Taux de Vente"),
                                             _etat.valeur(QStringLiteral("taux_vente")), [this] { _saveTaux(false); }));
        siAllume(c, [this] { return _etat.on(QStringLiteral("operation_change")); });
        l->addWidget(c);
    }
}

// ---------------------------------------------------------------------------------------------
// Switches

QCoro::Task<> ProfileScreen::basculer(QString cle, bool on)
{
    // Three keys need more than a local write: internet_only moves data, the deletion guard may
    // ask for a password, and the tithe goes through OptionsTenant. They have coroutines of their
    // own, and nothing here touches the screen after those end. The other keys involve no wait, so
    // for them the whole method runs within the click.
    if (cle == QLatin1String("internet_only")) co_return co_await basculerEnLigne(on);
    if (cle == QLatin1String("conditionner_suppression_commande")) co_return co_await basculerMdpAdmin(on);
    if (cle == QLatin1String("dime_active")) co_return co_await basculerDime(on);
    // A failing write ends here: the switch keeps its position and nothing is said.
    if (!prefs().setString(cle, ouiNon(on))) co_return;
    // The state changes only once the preference is stored, and before the refresh below.
    _etat.interrupteurs.insert(cle, on);
    // A device is either the local server or a client of one, never both.
    const QString autre = cle == QLatin1String("reseau_local_serveur") ? QStringLiteral("reseau_local")
                          : cle == QLatin1String("reseau_local")       ? QStringLiteral("reseau_local_serveur")
                                                                       : QString();
    // Only turning one of the two on clears the other. Switching reseau_local on while
    // reseau_local_serveur is lit leaves reseau_local alone; switching it off touches nothing
    // else, so both may be off.
    if (!autre.isEmpty() && on) {
        _etat.interrupteurs.insert(autre, false);
        prefs().setString(autre, non);
    }
    // The preference and the state are already updated at this point; only the refresh is left out
    // when the screen is no longer displayed.
    if (cle == QLatin1String("messagerie_financiere") && !ecranToujoursAffiche(this)) co_return;
    actualiser();
    if (cle == QLatin1String("hotel_ancienne_config"))
        _toast(on ? QStringLiteral("Ancienne configuration hôtel activée. Rouvrez le tableau de bord.")
                  : QStringLiteral("Nouveau module Hôtel réactivé. Rouvrez le tableau de bord."));
    // Turning the option on wakes the service at once, after the preference has been written;
    // turning it off calls nothing.
    if (cle == QLatin1String("auto_sync_active") && on) AutoSyncService::instance().kick();
}

// Switches between working fully online and working from the device. The server is tested first,
// with nothing changed yet. Going online sends the waiting data and then stores the mode; going
// offline stores the mode and then brings recent data back. The two orders mirror each other so
// that both transfers run while internet_only is off.
QCoro::Task<> ProfileScreen::basculerEnLigne(bool on)
{
    QPointer<ProfileScreen> moi = this;
    const bool joignable = co_await AutoSyncService::instance().ping();
    // The screen may be destroyed during the wait. moi is null then, and no member may be used
    // from that point on; the same test follows the other waits of this method.
    if (!moi) co_return;
    auto& p = prefs();
    if (on) {
        if (joignable) {
            // Everything waiting is sent while the device is still in local mode.
            co_await montrerDialogueEnvoiSync(this);
            if (!moi) co_return;
            _toast(QStringLiteral("Données locales envoyées en ligne."), BarreMessage::vert());
        } else {
            _toast(QStringLiteral("Mode 100% internet activé, mais la connexion est absente : les données locales n'ont pas été envoyées. "
                                  "Pensez à « Données en ligne » → Tout envoyer maintenant."),
                   BarreMessage::orange());
        }
        // Reached with or without a connection: a missing network changes the message, not the
        // mode. If the write is refused, the switch keeps its old position.
        if (!p.setString(QStringLiteral("internet_only"), oui)) co_return;
        _etat.interrupteurs.insert(QStringLiteral("internet_only"), true);
        actualiser();
        co_return;
    }
    if (!p.setString(QStringLiteral("internet_only"), non)) co_return;
    // Set as soon as the offline mode is stored and before the import begins, so the mark stands
    // whatever becomes of the import or the screen.
    p.setBool(QStringLiteral("stock_rebase_requis"), true);
    _etat.interrupteurs.insert(QStringLiteral("internet_only"), false);
    actualiser();
    // The last seven days come back inside the import dialog; its outcome, not its opening,
    // decides the message.
    bool importe = false;
    // The import needs the server to have answered the earlier ping and a displayed screen to
    // carry its dialog. Otherwise importe stays false and the orange message is used.
    if (joignable && ecranToujoursAffiche(this)) {
        const QDateTime fin = Horloge::maintenant();
        // 604800 seconds are 7 × 86400: a switch made on the 15th at 10:00 imports from the 8th at
        // 10:00. The count is in elapsed seconds, so across a clock change the local hour moves by
        // the difference.
        const QDateTime debut = fin.addSecs(-604800);
        const QString secteur = prefs().texte(QStringLiteral("secteur"));
        importe = co_await importAll(this, debut, fin, secteur);
        if (!moi) co_return;
    }
    if (importe) {
        _toast(QStringLiteral("Mode hors ligne activé : les données des 7 derniers jours ont été importées sur cet appareil."),
               BarreMessage::vert());
    } else {
        _toast(QStringLiteral("Mode hors ligne activé, mais la connexion est absente : importez les données plus tard depuis « Données "
                              "en ligne » (onglet Importer)."),
               BarreMessage::orange());
    }
}

// Turns the demand for the administrator's password on or off. The option cannot be on without a
// password: when none is found, a dialog asks for one, and cancelling it leaves the setting and
// the switch as they were. Turning it off asks for nothing here and passes the existing password
// along.
QCoro::Task<> ProfileScreen::basculerMdpAdmin(bool on)
{
    QPointer<ProfileScreen> moi = this;
    PreferencesStore& magasin = prefs();
    QString mdp = co_await AdminGuard::mdpDepuis(magasin);
    if (!moi) co_return;
    if (on && mdp.isEmpty()) {
        const auto nouveau = co_await _demanderNouveauMdpAdmin();
        if (!moi || !nouveau || nouveau->isEmpty()) co_return;
        mdp = *nouveau;
        // value() gives null when the form has no such field; where there is one, it is brought in
        // line with the password just chosen.
        if (auto* e = _champs.value(QString::fromLatin1(secret::mdpAdmin))) e->setText(mdp);
    }
    const bool accepte = co_await AdminGuard::enregistrer(on, mdp);
    // The setting has already been handed to AdminGuard, so when the screen is gone only the state
    // update, the refresh and the message are skipped.
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    _etat.interrupteurs.insert(QString::fromLatin1(AdminGuard::cleExiger), on);
    actualiser();
    // A false accepte does not undo the choice: the switch follows it anyway, and the message says
    // that the server has yet to receive it.
    _toast(!accepte ? QStringLiteral("Réglage enregistré sur cet appareil (serveur injoignable : il sera renvoyé à la prochaine sauvegarde du profil).")
           : on     ? QStringLiteral("Mot de passe Admin exigé pour toute suppression / modification.")
                    : QStringLiteral("Option désactivée."));
}

// Asks for a new password twice and returns it trimmed, with at least four characters, or nullopt
// if the dialog was cancelled or the screen vanished meanwhile. Input errors are shown inside the
// dialog, which stays open until both entries agree.
QCoro::Task<std::optional<QString>> ProfileScreen::_demanderNouveauMdpAdmin()
{
    QPointer<ProfileScreen> moi = this;
    // The parent is the window and not the screen, so the dialog is not destroyed along with the
    // screen. It is therefore released by deleteLater() once finished, and moi is tested
    // separately.
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("DialogueNouveauMdpAdmin"));
    d->setWindowTitle(QStringLiteral("Mot de passe Admin de suppression"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreGras(QStringLiteral("Mot de passe Admin de suppression"), d));
    l->addWidget(note(QStringLiteral("Ce mot de passe sera demandé pour supprimer ou modifier une ligne de panier. Communiquez-le "
                                     "uniquement aux personnes autorisées."),
                      d));
    QLineEdit* champs[2] = {};
    const char* libelles[2] = {"Mot de passe", "Confirmer"};
    for (int i = 0; i < 2; ++i) {
        auto* et = new QLabel(QString::fromUtf8(libelles[i]), d);
        champs[i] = new QLineEdit(d);
        champs[i]->setObjectName(i == 0 ? QStringLiteral("nouveauMdp") : QStringLiteral("confirmerMdp"));
        champs[i]->setAccessibleName(et->text());
        champs[i]->setEchoMode(QLineEdit::Password);
        et->setBuddy(champs[i]);
        l->addWidget(et);
        l->addWidget(champs[i]);
    }
    auto* erreur = new QLabel(d);
    erreur->setObjectName(QStringLiteral("erreurNouveauMdp"));
    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    l->addWidget(erreur);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annulerMdp"));
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), d);
    enregistrer->setObjectName(QStringLiteral("enregistrerMdp"));
    for (auto* b : {annuler, enregistrer}) {
        // In a QDialog, Enter can press an auto-default button, and Annuler is the first one
        // created. Without this, Enter in a password field could close the dialog and lose the
        // entry.
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
    }
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    l->addLayout(boutons);
    QString choisi;
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // choisi is captured by reference. It lives in the coroutine's frame, which is kept while the
    // coroutine waits for finished, so the handler can still write to it when the button is
    // clicked.
    connect(enregistrer, &QPushButton::clicked, d, [d, erreur, &choisi, a = champs[0], b = champs[1]] {
        const QString premier = a->text().trimmed();
        // Spaces at both ends are removed before the tests: ab12 typed with a space on each side
        // counts 4 and passes, abc typed that way counts 3 and is refused. choisi is set only
        // after both tests, so a refused attempt leaves it empty.
        if (premier.size() < 4) return erreur->setText(QStringLiteral("4 caractères minimum."));
        if (premier != b->text().trimmed()) return erreur->setText(QStringLiteral("Les deux saisies diffèrent."));
        choisi = premier;
        d->accept();
    });
    d->setModal(true);
    d->open();
    champs[0]->setFocus();
    // open() returns at once, and the coroutine resumes with the result code that finished
    // carries. Escape rejects the dialog as Annuler does, so one comparison with Accepted covers
    // both.
    const int r = co_await qCoro(d, &QDialog::finished);
    const QString resultat = choisi;
    d->deleteLater();
    if (!moi || r != QDialog::Accepted) co_return std::nullopt;
    co_return resultat;
}

// The writing is left to OptionsTenant, which is why basculer() passes this key on instead of
// storing it. The switch takes the new position even when accepte is false; the message then says
// that the value is kept on the device and will be sent with a later profile save.
QCoro::Task<> ProfileScreen::basculerDime(bool on)
{
    QPointer<ProfileScreen> moi = this;
    const bool accepte = co_await OptionsTenant::activerDime(on);
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    _etat.interrupteurs.insert(QStringLiteral("dime_active"), on);
    actualiser();
    _toast(!accepte ? QStringLiteral("Réglage enregistré sur cet appareil (serveur injoignable : il repartira à la prochaine sauvegarde du profil).")
           : on     ? QStringLiteral("Dîme activée : la colonne 1/10 apparaît dans le rapport de profit.")
                    : QStringLiteral("Dîme désactivée."));
}

// ---------------------------------------------------------------------------------------------
// Value settings

void ProfileScreen::_sauvegarderPointsFidelite(bool utilisation)
{
    // The same keys are built here as in construireReglages(), and the fields are found through
    // them, so the two places must agree. One call stores one pair, whether it comes from a save
    // action or from the delayed call after typing.
    const QString clePoints = utilisation ? QStringLiteral("points_fidelite_utilisation") : QStringLiteral("points_fidelite");
    const QString cleMontant = utilisation ? QStringLiteral("montant_points_utilisation") : QStringLiteral("montant_points");
    const QString points = _valeurs[clePoints]->text();
    const QString montant = _valeurs[cleMontant]->text();
    // Points and amount only make sense together, so nothing is stored while one of them is
    // missing. The typing handler tests for this before it schedules a call.
    if (points.isEmpty() || montant.isEmpty()) {
        _toast(QStringLiteral("Veuillez remplir tous les champs"));
        return;
    }
    auto& p = prefs();
    // The amount is written only if the points were, and the state takes both new texts or
    // neither.
    if (!p.setString(clePoints, points) || !p.setString(cleMontant, montant)) return;
    // Once the state holds these texts, the equality test in the textChanged handlers keeps the
    // same values from being saved again.
    _etat.valeurs.insert(clePoints, points);
    _etat.valeurs.insert(cleMontant, montant);
    actualiser();
    _toast(utilisation ? QStringLiteral("Paramètres pour utilisation des points de fidélité sauvegardés")
                       : QStringLiteral("Paramètres de cumule des points de fidélité sauvegardés"));
}

// Stores the text as it stands. Copying it into the state is also what lets the typing handler
// recognise it as already saved.
void ProfileScreen::_saveNombreJourPoints()
{
    const QString t = _valeurs[QStringLiteral("nombre_jour_point")]->text();
    if (!prefs().setString(QStringLiteral("nombre_jour_point"), t)) return;
    _etat.valeurs.insert(QStringLiteral("nombre_jour_point"), t);
    _toast(QStringLiteral("Nombre de jours valides pour les points enregistré"));
}

// Gives the same number of points to the merchant's products. The number must be whole and above
// zero: 12 passes, 0 and -3 are refused by the comparison, and 2.5 or a number too large for an
// int is reported through ok. The field is cleared only after the update has worked, so a failed
// attempt can be repeated without typing again.
void ProfileScreen::_sauvegarderPointsProduit()
{
    QLineEdit* champ = _valeurs[QStringLiteral("points_produit")];
    const QString texte = champ->text().trimmed();
    if (texte.isEmpty()) return _toast(QStringLiteral("Veuillez saisir le nombre de points"));
    bool ok = false;
    const int points = texte.toInt(&ok);
    if (!ok || points <= 0) return _toast(QStringLiteral("Le nombre de points doit être supérieur à 0"));
    // idm selects the rows to change; with an empty one the statement would not address this
    // merchant's products, so it is not run.
    const QString idm = prefs().texte(QStringLiteral("idm"));
    if (idm.isEmpty()) return _toast(QStringLiteral("Erreur: IDM non trouvé"));
    // point and etat change in one statement, so a row that gets new points also has its etat set
    // to 'no'. Rows with another status than 0 are left alone, and the count that comes back is
    // the one shown in the message.
    try {
        // Every branch of the merchant: points follow the product, wherever it is sold.
        const int n = DatabaseService::instance().rawUpdate(
            QStringLiteral("UPDATE produits SET point = ?, etat = 'no' WHERE idm = ? AND status = 0"), {points, idm});
        _toast(QString::number(n) + QStringLiteral(" produits mis à jour avec ") + QString::number(points) + QStringLiteral(" points"));
        champ->clear();
    } catch (const std::exception& e) {
        _toast(messageEchecBase(e, QStringLiteral("Les points des produits n'ont pas été mis à jour.")));
    }
}

// Stores one of the two rates as typed. The field is taken from _valeurs, which has it only when
// the rates card was built, so this has to be called from that card.
void ProfileScreen::_saveTaux(bool achat)
{
    const QString cle = achat ? QStringLiteral("taux_achat") : QStringLiteral("taux_vente");
    if (!prefs().setString(cle, _valeurs[cle]->text())) return;
    _toast(achat ? QStringLiteral("Taux d'achat enregistré") : QStringLiteral("Taux de vente enregistré"));
}

// The length is measured after trimming, so two letters with spaces around them count as 2 and are
// stored without the spaces. The same limits are set on the fields with setMaxLength(); here the
// rule is applied again right before the write.
void ProfileScreen::_saveFacture(bool initial)
{
    const QString cle = initial ? QStringLiteral("valeur_initial_facture") : QStringLiteral("mention_facture_personalise");
    const QString texte = _valeurs[cle]->text().trimmed();
    const int limite = initial ? 4 : 25;
    if (texte.size() > limite) return _toast(QStringLiteral("Maximum %1 caractères autorisés").arg(limite));
    if (!prefs().setString(cle, texte)) {
        _toast(QStringLiteral("Erreur lors de la sauvegarde: ") + QStringLiteral("écriture des préférences impossible"), BarreMessage::rouge());
        return;
    }
    // These two texts are copied into identite, while the other saves here use valeurs.
    // construireReglages() accordingly reads them with champ() and not with valeur().
    _etat.identite.insert(cle, texte);
    _toast((initial ? QStringLiteral("Valeur initiale sauvegardée: ") : QStringLiteral("Mention facture sauvegardée: ")) + texte,
           BarreMessage::vert());
}

// Lets the user choose one of the two school hours and stores it as HH:mm: five past seven becomes
// 07:05, zeros included, the form that _parseHHmm() is given the next time. That call also
// receives 8 for the start and 16 for the end. Cancelling changes nothing.
QCoro::Task<> ProfileScreen::_pickEcoleHeure(bool debut)
{
    QPointer<ProfileScreen> moi = this;
    const QString cle = debut ? QStringLiteral("ecole_heure_debut") : QStringLiteral("ecole_heure_fin");
    const auto [h, m] = profil::_parseHHmm(_etat.valeur(cle), debut ? 8 : 16);
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("DialogueHeure"));
    d->setWindowTitle(debut ? QStringLiteral("Heure début de cours") : QStringLiteral("Heure fin de cours"));
    auto* l = new QVBoxLayout(d);
    auto* choix = new QTimeEdit(QTime(h, m), d);
    choix->setObjectName(QStringLiteral("choixHeure"));
    choix->setAccessibleName(d->windowTitle());
    choix->setDisplayFormat(QStringLiteral("HH:mm"));
    l->addWidget(choix);
    auto* boutons = new QDialogButtonBox(d);
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("annulerHeure"));
    auto* valider = boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    valider->setObjectName(QStringLiteral("validerHeure"));
    connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    d->setModal(true);
    d->open();
    const int r = co_await qCoro(d, &QDialog::finished);
    // The time field belongs to the dialog, so its value is taken before the dialog is given up
    // for deletion.
    const QTime t = choix->time();
    d->deleteLater();
    if (!moi || r != QDialog::Accepted) co_return;
    const QString texte = t.toString(QStringLiteral("HH:mm"));
    if (!prefs().setString(cle, texte)) co_return;
    _etat.valeurs.insert(cle, texte);
    // value() gives null when no field was registered under the key, which is the case when the
    // school block was not built.
    if (auto* e = _valeurs.value(cle)) e->setText(texte);
}

// A single click on a size both chooses it and closes the dialog; there is no button to confirm,
// and closing it any other way keeps the old size. The key is taken by value because it is still
// needed after the wait.
QCoro::Task<> ProfileScreen::_showFontSizeDialog(QString cle)
{
    QPointer<ProfileScreen> moi = this;
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("DialogueTaillePolice"));
    d->setWindowTitle(QStringLiteral("Choisir la taille de police"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreGras(QStringLiteral("Choisir la taille de police"), d));
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeTailles"));
    liste->setAccessibleName(QStringLiteral("Choisir la taille de police"));
    liste->addItems(profil::taillesPolice());
    l->addWidget(liste);
    QString choisi;
    connect(liste, &QListWidget::itemClicked, d, [d, &choisi](QListWidgetItem* i) {
        choisi = i->text();
        d->accept();
    });
    d->resize(260, 360);
    d->setModal(true);
    d->open();
    const int r = co_await qCoro(d, &QDialog::finished);
    const QString taille = choisi;
    d->deleteLater();
    if (!moi || r != QDialog::Accepted || taille.isEmpty()) co_return;
    if (!prefs().setString(cle, taille)) co_return;
    // Any key other than taille_entete counts as the normal size, so a third size would need a
    // branch of its own here.
    if (cle == QLatin1String("taille_entete")) _etat.tailleEntete = taille;
    else _etat.tailleNormal = taille;
    if (auto* e = _champs.value(cle)) e->setText(taille);
}

// Called by the radio buttons with A, B or C; the state takes the letter only if the preference
// could be written.
void ProfileScreen::_setGymCheckinModel(const QString& modele)
{
    if (prefs().setString(QStringLiteral("gym_checkin_model"), modele)) _etat.valeurs.insert(QStringLiteral("gym_checkin_model"), modele);
}

// The address is worked out from the sector at each click, so it follows the state even if the
// sector changed after the page was built.
void ProfileScreen::_ouvrirTutoriel()
{
    ouvrirVueWeb(this, profil::_urlTutoriel(_etat.champ(QStringLiteral("secteur"))), GenreVueWeb::Simple);
}

// Applies a margin in percent to the sale prices. The user is asked to confirm only after the
// simple checks: a filled field, a readable number, a value above zero and a known merchant, so 12
// goes on while 0 or -5 stops here. If confirmerMarge() comes back without a result, the field and
// the preference stay as they are.
QCoro::Task<> ProfileScreen::_sauvegarderMargeProduit()
{
    QPointer<ProfileScreen> moi = this;
    QLineEdit* champ = _valeurs[QStringLiteral("marge")];
    const QString texte = champ->text().trimmed();
    if (texte.isEmpty()) co_return _toast(QStringLiteral("Veuillez saisir un pourcentage de marge"));
    const auto marge = MargeCommerciale::lireMarge(texte);
    if (!marge) co_return _toast(QStringLiteral("Veuillez saisir une valeur numérique valide"));
    if (*marge <= 0) co_return _toast(QStringLiteral("Le pourcentage de marge doit être supérieur à 0"));
    const QString idm = prefs().texte(QStringLiteral("idm"));
    const QString idsuc = prefs().texte(QStringLiteral("idsuc"));
    if (idm.isEmpty()) co_return _toast(QStringLiteral("Erreur: IDM non trouvé"));
    // Taken before the wait, because the field is cleared before the preference is written from
    // this text.
    const QString saisi = champ->text();
    const auto bilan = co_await confirmerMarge(this, *marge, idm, idsuc);
    if (!moi || !bilan) co_return;
    champ->clear();
    // With no product to update, the margin was applied to nothing: it is not stored, and the
    // field stays empty.
    if (bilan->aucunProduit) co_return _toast(QStringLiteral("Aucun produit à mettre à jour"));
    prefs().setString(QStringLiteral("valeur_marge_commercial"), saisi);
    // The state goes through both loaders after the write and before the field is filled again, so
    // the field shows the margin held by the state and not the text kept in saisi.
    profil::_loadTotCaValue(_etat);
    profil::_initQuantiteVente(_etat);
    champ->setText(_etat.valeur(QStringLiteral("valeur_marge_commercial")));
    rechargerProfil();
    actualiser();
    // Comes last, when the page already reflects the new margin, and reports the number of
    // products updated with the percentage used.
    _showResultDialog(this, bilan->misAJour, *marge);
}
}
