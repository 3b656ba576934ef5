/*
 * Builds a scrolling form from a table of fields, fills it from a member's row and writes the
 * edits back to that row. The constructor makes one widget per table entry, and saving walks the
 * same table, reading each value by its label and storing it under its column. The choices and the
 * date are also held in members, because what they show differs from what is stored. A save checks
 * the required fields, then the share count, then updates the database; only a successful update
 * closes the sheet and runs the callback.
 */
#include "banque_cooperative/membre_form_sheet.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
// The kind selects the widget built by the constructor. Date also has its own branch when the
// columns are collected.
enum class GenreChamp { Texte, Choix, Date, Suggestion };

// One line of the sheet. A choice shows `libelles` and stores `choix` (the same texts when no
// label differs).
struct ChampMembre {
    // The label is also the key by which valeur() finds the field, so labels must be unique.
    // _save() looks up "Nombre de parts" literally, so renaming that entry means changing it there
    // too.
    const char* libelle;
    // Used as the key in the row, as the column name in the update and as the suffix of the
    // widget's object name.
    const char* colonne;
    GenreChamp genre;
    QStringList choix;
    QStringList libelles;
    bool requis;
    Qt::InputMethodHints clavier;
};

// Built on first use and then shared, so references to its entries stay valid. The order of the
// entries is the order of the rows in the form.
const QList<ChampMembre>& champsMembre()
{
    static const QList<ChampMembre> c{
        {"Nom *", "nom", GenreChamp::Texte, {}, {}, true, Qt::ImhNone},
        {"Postnom", "postnom", GenreChamp::Texte, {}, {}, false, Qt::ImhNone},
        {"Prénom *", "prenom", GenreChamp::Texte, {}, {}, true, Qt::ImhNone},
        {"Civilité *", "civilite", GenreChamp::Choix, {"Mr.", "Mme", "Mlle"}, {}, true, Qt::ImhNone},
        {"Lieu de naissance", "lieu_naissance", GenreChamp::Texte, {}, {}, false, Qt::ImhNone},
        {"Date de naissance", "date_naissance", GenreChamp::Date, {}, {}, false, Qt::ImhNone},
        {"État civil", "etat_civil", GenreChamp::Choix, {"Célibataire", "Marié", "Divorcé", "Veuf"}, {"Célibataire", "Marié.e", "Divorcé.e", "Veuf.ve"}, false,
         Qt::ImhNone},
        {"Profession", "profession", GenreChamp::Choix,
         {"Commerçant", "Etudiant", "Elève", "Fonctionnaire", "Liberal", "Entrepreneur", "Homme d'Affaires", "Femme d'Affaires", "Salarié"}, {}, false, Qt::ImhNone},
        {"Pays / Nationalité", "nationalite", GenreChamp::Suggestion, {}, {}, false, Qt::ImhNone},
        {"Téléphone *", "telephone", GenreChamp::Texte, {}, {}, true, Qt::ImhDialableCharactersOnly},
        {"Adresse", "adresse", GenreChamp::Texte, {}, {}, false, Qt::ImhNone},
        {"Email", "email", GenreChamp::Texte, {}, {}, false, Qt::ImhEmailCharactersOnly},
        {"Province", "province", GenreChamp::Suggestion, {}, {}, false, Qt::ImhNone},
        {"Ville", "ville", GenreChamp::Suggestion, {}, {}, false, Qt::ImhNone},
        {"Commune", "commune", GenreChamp::Suggestion, {}, {}, false, Qt::ImhNone},
        {"Zone", "zone", GenreChamp::Suggestion, {}, {}, false, Qt::ImhNone},
        {"Pièce d'identité", "piece_identite", GenreChamp::Choix,
         {"Carte Electeur", "Permis de conduire", "Attestation de naissance", "Passeport", "Carte d'identité nationale"}, {}, false, Qt::ImhNone},
        {"Numéro de la pièce", "numero_piece", GenreChamp::Texte, {}, {}, false, Qt::ImhNone},
        {"Nombre de parts", "nbre_parts", GenreChamp::Texte, {}, {}, false, Qt::ImhDigitsOnly},
        {"Compte (laisser vide pour générer)", "compte", GenreChamp::Texte, {}, {}, false, Qt::ImhNone},
    };
    return c;
}

QString colonneDe(const ChampMembre& c) { return QString::fromLatin1(c.colonne); }

// The shares a member holds: a whole count, none when the field is left empty.
nombres::Saisie partsLues(const QString& texte) { return nombres::lireSaisie(texte, {.decimales = 0, .videVautZero = true}); }

// A text field's starting text: the row's value, the shares as the number they are.
QString texteInitial(const QVariantMap& m, const QString& colonne)
{
    const QVariant x = m.value(colonne);
    if (x.isNull() || !x.isValid()) return {};
    if (colonne == QLatin1String("nbre_parts") && x.typeId() == QMetaType::Double) {
        // A whole number stored as a double keeps a decimal: 12.0 passes the comparison and gives
        // "12" + ".0", while 2.5 fails it and gives "2.5". A count stored as an integer skips this
        // block and shows as "12".
        const double d = x.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) + QStringLiteral(".0") : QString::number(d);
    }
    return x.toString();
}
}

_MemberFormSheet::_MemberFormSheet(QWidget* ecran, QVariantMap membre, QString idm, QString idsuc, std::function<void()> rappel)
    : FeuilleBas(ecran, 0.9, QStringLiteral("_MemberFormSheet")), _ecran(ecran), _membre(std::move(membre)), _idm(std::move(idm)), _idsuc(std::move(idsuc)),
      _rappel(std::move(rappel))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Modifier le membre"), panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    l->addWidget(titre);
    auto* defil = new QScrollArea(panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    {
        const QString d = texteOuVide(_membre.value(QStringLiteral("date_naissance"))).trimmed();
        // Only the first ten characters are parsed, so a stored "1990-04-12T00:00:00" is read as
        // 1990-04-12. Text that does not parse leaves the date unset, and the button then reads
        // "Sélectionner".
        QDate date = QDate::fromString(d.left(10), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid()) _dateNaissance = date;
    }
    for (const ChampMembre& c : champsMembre()) {
        const QString libelle = QString::fromUtf8(c.libelle);
        const QString colonne = colonneDe(c);
        QWidget* champ = nullptr;
        switch (c.genre) {
        case GenreChamp::Choix: {
            auto* b = new QComboBox(page);
            const QStringList libelles = c.libelles.isEmpty() ? c.choix : c.libelles;
            // The label is what is seen and the item data is what is stored: "Marié.e" is shown,
            // "Marié" is saved. value(i) gives an empty label instead of failing if the label list
            // is shorter.
            for (int i = 0; i < c.choix.size(); ++i) b->addItem(libelles.value(i), c.choix[i]);
            b->setPlaceholderText(QStringLiteral("Choisir"));
            // A stored value outside the list shows no choice but is kept until one is picked.
            const QString stocke = texteOuVide(_membre.value(colonne));
            _choix.insert(colonne, stocke);
            // indexOf gives -1 for an unlisted value, which clears the selection and shows the
            // placeholder. This runs before the connect below, so setting up the box cannot
            // overwrite the stored value just put in `_choix`.
            b->setCurrentIndex(c.choix.indexOf(stocke));
            connect(b, &QComboBox::currentIndexChanged, this, [this, b, colonne](int i) {
                // A cleared selection (-1) has no data, so it is ignored and the last stored value
                // stays.
                if (i >= 0) _choix.insert(colonne, b->currentData().toString());
            });
            champ = b;
            break;
        }
        case GenreChamp::Date: {
            _boutonDate = new QPushButton(page);
            poserIcone(_boutonDate, QStringLiteral("calendar_today"));
            _boutonDate->setStyleSheet(QStringLiteral("text-align:left;padding:6px;"));
            connect(_boutonDate, &QPushButton::clicked, this, [this] { _selectDate(); });
            champ = _boutonDate;
            break;
        }
        case GenreChamp::Texte:
        case GenreChamp::Suggestion: {
            auto* e = new QLineEdit(texteInitial(_membre, colonne), page);
            e->setInputMethodHints(c.clavier);
            if (c.genre == GenreChamp::Suggestion) {
                auto* modele = new QStringListModel(e);
                auto* completion = new QCompleter(modele, e);
                completion->setCaseSensitivity(Qt::CaseInsensitive);
                // The query matches the text anywhere in a value. The completer's default prefix
                // matching would hide the rows that only contain it.
                completion->setFilterMode(Qt::MatchContains);
                e->setCompleter(completion);
                // textEdited fires for typing, not for setText(), so filling the field from code
                // does not start another query.
                connect(e, &QLineEdit::textEdited, this, [this, e, modele, colonne](const QString& t) {
                    modele->setStringList(suggestions(colonne, t));
                    // The popup is opened by hand because the list has just been replaced for the
                    // current text.
                    if (!t.isEmpty()) e->completer()->complete();
                });
            }
            champ = e;
            break;
        }
        }
        // valeur() recovers the column by cutting this six-character prefix, so the two must
        // change together.
        champ->setObjectName(QStringLiteral("champ_") + colonne);
        champ->setAccessibleName(libelle);
        auto* etiquette = new QLabel(libelle, page);
        etiquette->setBuddy(champ);
        if (c.requis) {
            // The field and, under it, its "Requis" line shown after a failed check.
            auto* bloc = new QWidget(page);
            auto* v = new QVBoxLayout(bloc);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(2);
            champ->setParent(bloc);
            v->addWidget(champ);
            auto* requis = new QLabel(QStringLiteral("Requis"), bloc);
            requis->setObjectName(QStringLiteral("requis_") + colonne);
            requis->setStyleSheet(QStringLiteral("color:#C62828;font-size:12px;"));
            requis->hide();
            v->addWidget(requis);
            _requis.insert(colonne, requis);
            form->addRow(etiquette, bloc);
        } else {
            form->addRow(etiquette, champ);
        }
        _champs.append({libelle, champ});
    }
    // Must follow the loop, which creates the date button.
    afficherDate();
    defil->setWidget(page);
    l->addWidget(defil, 1);
    auto* modifier = new QPushButton(QStringLiteral("Modifier"), panneau());
    modifier->setObjectName(QStringLiteral("enregistrerMembre"));
    modifier->setAccessibleName(QStringLiteral("Modifier"));
    modifier->setStyleSheet(QStringLiteral("QPushButton{background:#1976D2;color:white;padding:10px;border-radius:6px;font-weight:bold;}"));
    connect(modifier, &QPushButton::clicked, this, [this] { _save(); });
    l->addWidget(modifier);
}

void _MemberFormSheet::afficherDate()
{
    if (_boutonDate) _boutonDate->setText(_dateNaissance ? _dateNaissance->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Sélectionner"));
}

void _MemberFormSheet::setDateNaissance(std::optional<QDate> d)
{
    _dateNaissance = d;
    afficherDate();
}

// Returns an empty string for an unknown label, which looks the same as an empty field.
QString _MemberFormSheet::valeur(const QString& libelle) const
{
    for (const auto& [l, champ] : _champs) {
        if (l != libelle) continue;
        if (auto* e = qobject_cast<QLineEdit*>(champ)) return e->text();
        if (auto* b = qobject_cast<QPushButton*>(champ)) return b->text();
        // What remains is a choice, read from `_choix` and not from the box, so a stored value
        // outside the list is still returned. The object name "champ_civilite" without its first
        // six characters gives the key "civilite".
        return _choix.value(champ->objectName().mid(6));
    }
    return {};
}

QCoro::Task<> _MemberFormSheet::_selectDate()
{
    // The sheet can be destroyed while the picker is open, so it is checked through this pointer
    // before any member is touched after the await.
    QPointer<_MemberFormSheet> moi(this);
    const QDate aujourdhui = Horloge::maintenant().date();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("choixDateNaissance"));
    d->setWindowTitle(QStringLiteral("Date de naissance"));
    auto* v = new QVBoxLayout(d);
    auto* calendrier = new QCalendarWidget(d);
    calendrier->setObjectName(QStringLiteral("calendrier"));
    calendrier->setLocale(QLocale(QLocale::French));
    calendrier->setDateRange(QDate(1900, 1, 1), aujourdhui);
    // With no date yet, the calendar opens 7300 days back, about twenty years (20 x 365).
    calendrier->setSelectedDate(_dateNaissance.value_or(aujourdhui.addDays(-7300)));
    v->addWidget(calendrier);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("OK"));
    h->addWidget(annuler);
    h->addWidget(ok);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<QDialog> garde(d);
    // open() returns at once, so the event loop keeps running; the coroutine resumes when the
    // dialog is accepted or rejected.
    d->open();
    co_await qCoro(d, &QDialog::finished);
    // The dialog is a child of the sheet and goes with it, so both pointers are tested before
    // either is used.
    if (!moi || !garde) co_return;
    if (garde->result() == QDialog::Accepted) setDateNaissance(calendrier->selectedDate());
    // Deletion is deferred because this code may be resuming from within the dialog's own finished
    // signal.
    garde->deleteLater();
}

QStringList _MemberFormSheet::suggestions(const QString& colonne, const QString& texte) const
{
    static const QStringList permises{QStringLiteral("nationalite"), QStringLiteral("province"), QStringLiteral("ville"), QStringLiteral("commune"),
                                      QStringLiteral("zone")};
    // The column name is pasted into the SQL, since a name cannot be a bound parameter, so only
    // these five are accepted. A new suggestion field must be added here as well, or it will get
    // an empty list.
    if (texte.isEmpty() || !permises.contains(colonne)) return {};
    QStringList r;
    try {
        // The typed text is bound between two "%": "kin" searches for "%kin%" and finds
        // "Kinshasa", as SQLite's LIKE ignores case for ASCII letters. The member and branch ids
        // limit the values to those already used there.
        const Lignes l = DatabaseService::instance().rawQuery(
            QStringLiteral("SELECT DISTINCT %1 FROM membres WHERE %1 LIKE ? AND idm = ? AND idsuc = ? AND delete_status = 0 ORDER BY %1 LIMIT 10").arg(colonne),
            {QLatin1Char('%') + texte + QLatin1Char('%'), _idm, _idsuc});
        for (const auto& x : l) r << texteOuVide(x.value(colonne));
    } catch (const std::exception&) {
        // No suggestion is no loss: the field keeps what is typed.
    }
    return r;
}

// These five only fix the column name; the form's own fields call suggestions() directly.
QStringList _MemberFormSheet::_searchNationalite(const QString& texte) const { return suggestions(QStringLiteral("nationalite"), texte); }
QStringList _MemberFormSheet::_searchProvince(const QString& texte) const { return suggestions(QStringLiteral("province"), texte); }
QStringList _MemberFormSheet::_searchVille(const QString& texte) const { return suggestions(QStringLiteral("ville"), texte); }
QStringList _MemberFormSheet::_searchCommune(const QString& texte) const { return suggestions(QStringLiteral("commune"), texte); }
QStringList _MemberFormSheet::_searchZone(const QString& texte) const { return suggestions(QStringLiteral("zone"), texte); }

QVariantMap _MemberFormSheet::colonnesEnregistrees() const
{
    QVariantMap m;
    for (const ChampMembre& c : champsMembre()) {
        const QString colonne = colonneDe(c);
        const QString texte = valeur(QString::fromUtf8(c.libelle));
        if (c.genre == GenreChamp::Date) {
            // An unset date is written as null, not as an empty text.
            m.insert(colonne, _dateNaissance ? QVariant(_dateNaissance->toString(QStringLiteral("yyyy-MM-dd"))) : QVariant());
        } else if (colonne == QLatin1String("nbre_parts")) {
            // An empty field is stored as 0. Nothing here checks that the text could be read;
            // _save() does so before calling.
            m.insert(colonne, qint64(partsLues(texte).valeur));
        } else if (colonne == QLatin1String("compte") && texte.isEmpty()) {
            // The number is "COMP" followed by the clock in milliseconds, such as
            // "COMP1700000000000". It is made anew on each call, so two calls with an empty field
            // can give different numbers. A field holding only blanks is not empty and is kept.
            m.insert(colonne, QStringLiteral("COMP") + QString::number(Horloge::msDepuisEpoque()));
        } else {
            m.insert(colonne, texte);   // as typed, blanks kept
        }
    }
    // Replaces the row's agent with the id held in the preferences, whatever was edited.
    m.insert(QStringLiteral("id_agent"), prefs().texte(QStringLiteral("id")));
    return m;
}

bool _MemberFormSheet::_save()
{
    bool valide = true;
    // The loop does not stop at the first empty field, so all the missing ones are marked
    // together, and the mark of a field filled since the last try is hidden again.
    for (auto it = _requis.cbegin(); it != _requis.cend(); ++it) {
        QString texte;
        for (const ChampMembre& c : champsMembre())
            if (colonneDe(c) == it.key()) texte = valeur(QString::fromUtf8(c.libelle));
        // Only an empty text fails; blanks count as a value. For a choice the stored value is
        // tested, so one outside the list passes.
        it.value()->setVisible(texte.isEmpty());
        valide = valide && !texte.isEmpty();
    }
    if (!valide) return false;
    // Checked before the columns are collected, because a count that cannot be read must stop the
    // save. The sheet stays open with what was typed.
    if (const nombres::Saisie parts = partsLues(valeur(QStringLiteral("Nombre de parts"))); !parts) {
        BarreMessage::afficher(_ecran, QStringLiteral("Nombre de parts : ") + parts.erreur, BarreMessage::rouge());
        return false;
    }
    try {
        // The columns are collected inside the try, so a standard exception thrown while doing so
        // is reported as well.
        DatabaseService::instance().update(QStringLiteral("membres"), colonnesEnregistrees(), QStringLiteral("id = ?"), {_membre.value(QStringLiteral("id"))});
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(_ecran, messageEchecBase(e, QStringLiteral("Le membre n'a pas été modifié.")), BarreMessage::rouge());
        return false;
    } catch (const std::exception& e) {
        BarreMessage::afficher(_ecran, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        return false;
    }
    // Both are copied to locals so that nothing after fermer() reads a member of a sheet that is
    // closing.
    QPointer<QWidget> ecran = _ecran;
    const auto rappel = _rappel;
    fermer();
    if (rappel) rappel();
    // Tested again because the callback has just run and may have removed the screen.
    if (ecran) BarreMessage::afficher(ecran, QStringLiteral("Membre modifié"), BarreMessage::vert());
    return true;
}
}
