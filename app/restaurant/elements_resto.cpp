/*
 * Builds the name and deletion dialogs, the row of edit buttons, the table grid and the waiter
 * sheet, leaving the actual work to the caller's callbacks and connections. The two dialogs open
 * without blocking and answer through a callback, while the waiter sheet is a coroutine that
 * yields the choice once closed. For the grid, grilleTables() prepares the view, tuileTable()
 * makes its items and ajusterTuiles() sizes both. activerSelonChoix() ties the buttons of
 * boutonsListe() to a view, which must already have its model.
 */
#include "restaurant/elements_resto.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "services/texte_valeur.h"
#include <QAbstractItemView>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace zolt::restaurant {

DialogueNom dialogueNom(QWidget* parent, const QString& nom, const QString& titre, const QString& texte, const QString& indication, const QString& nomChamp,
                        const QString& bouton, const QString& nomBouton, bool avecAnnuler, std::function<void(const QString&)> valider)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    // The dialog and its field go away after closing, so the two returned pointers are valid only
    // until then; a caller that keeps them longer needs a QPointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    auto* champ = new QLineEdit(texte, d);
    champ->setObjectName(nomChamp);
    champ->setPlaceholderText(indication);
    champ->setAccessibleName(indication.trimmed());
    l->addWidget(champ);
    auto* rang = new QHBoxLayout;
    if (avecAnnuler) {
        auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
        QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
        rang->addWidget(annuler);
    }
    auto* ok = new QPushButton(bouton, d);
    ok->setObjectName(nomBouton);
    rang->addWidget(ok);
    l->addLayout(rang);
    QObject::connect(ok, &QPushButton::clicked, d, [d, champ, valider] {
        // The text is copied first and the dialog closed before the callback runs, so a message or
        // dialog that `valider` opens does not appear over this one. The text goes out untrimmed
        // and may be empty: checking it is the callback's part.
        const QString saisi = champ->text();
        d->accept();
        valider(saisi);
    });
    // open() returns at once, so the caller receives the pointers while the dialog is still
    // showing.
    d->open();
    return {d, champ};
}

BoutonsListe boutonsListe(QVBoxLayout* l, const QString& quoi, const QString& libelleAjout)
{
    BoutonsListe b;
    auto* rang = new QHBoxLayout;
    // The buttons are created without a parent; they get one from the layout, through the widget
    // `l` is installed on.
    b.modifier = new QPushButton(icone(QStringLiteral("edit")), QStringLiteral("Modifier"));
    // `quoi` completes the object names: "Table" gives "modifierTable", "supprimerTable" and
    // "ajouterTable". Changing it breaks lookups by name.
    b.modifier->setObjectName(QStringLiteral("modifier") + quoi);
    b.supprimer = new QPushButton(icone(QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28)), QStringLiteral("Supprimer"));
    b.supprimer->setObjectName(QStringLiteral("supprimer") + quoi);
    b.ajouter = new QPushButton(icone(QStringLiteral("add"), Qt::white), libelleAjout);
    b.ajouter->setObjectName(QStringLiteral("ajouter") + quoi);
    b.ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;font-weight:bold;border-radius:18px;padding:8px 16px;}"));
    for (QPushButton* p : {b.modifier, b.supprimer, b.ajouter}) p->setAccessibleName(p->text());
    rang->addWidget(b.modifier);
    rang->addWidget(b.supprimer);
    rang->addStretch();
    rang->addWidget(b.ajouter);
    l->addLayout(rang);
    return b;
}

namespace {
// A context for connections whose slot calls several widgets: it goes as soon as one of them
// starts to go. A widget says it goes before its children are destroyed, and those (a view's
// model, its selection) still emit then: with the widget itself as context, the slot would run
// on a widget already half destroyed.
QObject* contexteCommun(std::initializer_list<QObject*> objets)
{
    // The list must not be empty, as its first object becomes the parent. `destroyed` is emitted
    // before an object deletes its children, so the context is deleted by the slot and not as a
    // child. Its deletion also drops its connections to the other objects, which can go later
    // without deleting it twice.
    auto* contexte = new QObject(*objets.begin());
    for (QObject* o : objets) QObject::connect(o, &QObject::destroyed, contexte, [contexte] { delete contexte; });
    return contexte;
}
}

void activerSelonChoix(const BoutonsListe& b, QAbstractItemView* vue)
{
    // The button pointers are captured one by one because `b` is a reference that may not outlive
    // this call.
    const auto maj = [vue, m = b.modifier, s = b.supprimer] {
        const bool choisi = vue->selectionModel() && vue->selectionModel()->currentIndex().isValid();
        m->setEnabled(choisi);
        s->setEnabled(choisi);
    };
    QObject* contexte = contexteCommun({vue, b.modifier, b.supprimer});
    // These connections hold on to the selection model and model the view has now. A later
    // setModel() would leave them on the old ones, so this function comes after it.
    QObject::connect(vue->selectionModel(), &QItemSelectionModel::currentChanged, contexte, maj);
    // A reset clears the current index without emitting currentChanged, so the buttons would stay
    // enabled on no row without this connection.
    QObject::connect(vue->model(), &QAbstractItemModel::modelReset, contexte, maj);
    QObject::connect(vue->model(), &QAbstractItemModel::rowsRemoved, contexte, maj);
    // Nothing has been emitted yet: this call sets the starting state.
    maj();
}

namespace {
// Lays the tiles again when the grid's visible width changes.
class SuiviLargeurGrille : public QObject {
public:
    SuiviLargeurGrille(QListView* grille, QStandardItemModel* modele, std::function<int()> colonnes)
        : QObject(grille), _grille(grille), _modele(modele), _colonnes(std::move(colonnes))
    {
        // The viewport is watched, not the grid, since the tile size is computed from the
        // viewport's width.
        grille->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // `_colonnes` is asked again at each resize, so the number of tiles to a row may vary with
        // the width. The event then goes on to the view, which still does its own layout.
        if (e->type() == QEvent::Resize) ajusterTuiles(_grille, _modele, _colonnes());
        return QObject::eventFilter(o, e);
    }

private:
    // The grid is this object's parent and deletes it. The model is only borrowed and must live as
    // long as the grid can be resized.
    QListView* _grille;
    QStandardItemModel* _modele;
    std::function<int()> _colonnes;
};
}

QListView* grilleTables(QStandardItemModel* modele, const QString& nom, QWidget* parent, std::function<int()> colonnes)
{
    auto* g = new QListView(parent);
    g->setObjectName(nom);
    g->setAccessibleName(QStringLiteral("Tables"));
    // The view does not take ownership of the model, which stays the caller's to delete.
    g->setModel(modele);
    g->setViewMode(QListView::IconMode);
    g->setResizeMode(QListView::Adjust);
    g->setMovement(QListView::Static);
    // The grid alone spaces the tiles (2 px between them), so that `colonnes` fit the width.
    g->setSpacing(0);
    // Holds because ajusterTuiles() gives every item the same size hint; tiles of differing sizes
    // would be laid out wrongly.
    g->setUniformItemSizes(true);
    g->setWordWrap(true);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tiles without an open order stand out as cards on a grey ground.
    g->setStyleSheet(QStringLiteral("QListView{background:#E0E4E8;border:none;}"));
    // Without a `colonnes` function nothing follows the width, and the caller has to call
    // ajusterTuiles() itself.
    if (colonnes) new SuiviLargeurGrille(g, modele, std::move(colonnes));
    return g;
}

void ajusterTuiles(QListView* grille, QStandardItemModel* modele, int colonnes)
{
    // A count of zero or less is taken as one, which also keeps the division below valid.
    const int n = std::max(1, colonnes);
    // The view lays its tiles out leaving room for a vertical scroll bar, shown or not, and
    // starts a pixel in.
    const int barre = grille->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                          ? 0
                          : grille->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grille->verticalScrollBar());
    // With a viewport of 800 px, a bar of 16 and 4 columns: (800 - 16 - 2) / 4 = 195, less 2 gives
    // tiles of 193, and four cells of 195 take 780 of the 782 px left. Below 60 px the floor wins:
    // 8 columns in 400 px would give 45, so tiles are 60 and fewer fit on a row.
    const int cote = std::max(60, (grille->viewport()->width() - barre - 2) / n - 2);
    grille->setGridSize(QSize(cote + 2, cote + 2));
    grille->setIconSize(QSize(0, 0));
    // The size is stored on each item present now: tiles added later have none until the next
    // call, so refill the model first.
    for (int i = 0; i < modele->rowCount(); ++i) modele->item(i)->setSizeHint(QSize(cote, cote));
}

// A name of 17 characters stays whole; one of 18 loses its last and becomes 19 characters long
// with the dots.
QString nomServeurCourt(const QString& nom) { return nom.size() <= 17 ? nom : nom.left(17) + QStringLiteral(".."); }

QStandardItem* tuileTable(const QVariantMap& t, double total, bool sombre, int role)
{
    // For "Terrasse 4", 12.5 and the waiter "Paul" the tile reads "Terrasse 4", "12.50" and "Paul"
    // on three lines.
    QString texte = texteOuVide(t.value(QStringLiteral("nom_tbl"))) + QLatin1Char('\n') + QString::number(total, 'f', 2);
    const QString serveur = texteOuVide(t.value(QStringLiteral("serveur")));
    if (serveur != QLatin1String("no") && !serveur.isEmpty()) texte += QLatin1Char('\n') + nomServeurCourt(serveur);
    auto* it = new QStandardItem(texte);
    it->setEditable(false);
    it->setData(t, role);
    it->setTextAlignment(Qt::AlignCenter);
    QFont f = it->font();
    f.setBold(true);
    it->setFont(f);
    it->setToolTip(texte);
    // replace() alters `texte` itself, so this comes last, after the tile and tooltip have taken
    // the version with line breaks.
    it->setAccessibleText(texte.replace(QLatin1Char('\n'), QStringLiteral(", ")));
    // A total of zero or below counts as no open bill.
    if (total > 0) {
        it->setBackground(QColor(0xEF, 0x6C, 0x00));
        it->setForeground(Qt::white);
    } else {
        it->setBackground(sombre ? QColor(0x42, 0x42, 0x42) : Qt::white);
        it->setForeground(sombre ? QColor(0x9E, 0x9E, 0x9E) : Qt::black);
    }
    return it;
}

// The arguments are taken by value because the coroutine resumes long after the caller's own may
// have gone.
QCoro::Task<std::optional<QString>> feuilleServeurs(QWidget* ecran, QStringList noms, QString titre, QString indication)
{
    auto* f = new FeuilleBas(ecran, 0.6, QStringLiteral("feuilleServeurs"));
    auto* l = new QVBoxLayout(f->panneau());
    // The title is placed inside markup, so a "<" or "&" in it must be escaped to show as typed.
    l->addWidget(new QLabel(QStringLiteral("<b>") + titre.toHtmlEscaped() + QStringLiteral("</b>")));
    auto* champ = new QLineEdit;
    champ->setObjectName(QStringLiteral("rechercheServeur"));
    champ->setPlaceholderText(indication);
    champ->setAccessibleName(indication);
    actionChamp(champ, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    l->addWidget(champ);
    auto* liste = new QListWidget;
    liste->setObjectName(QStringLiteral("listeServeurs"));
    liste->setAccessibleName(QStringLiteral("Serveurs"));
    l->addWidget(liste, 1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("annulerServeur"));
    l->addWidget(annuler);
    // The match ignores case, and the empty text is contained in every name, so clearing the field
    // brings the full list back.
    auto remplir = [liste, noms](const QString& texte) {
        liste->clear();
        for (const QString& nom : noms)
            if (nom.toLower().contains(texte.toLower())) liste->addItem(nom);
    };
    remplir({});
    QObject::connect(champ, &QLineEdit::textChanged, liste, remplir);
    // Shared between the slot and the coroutine, so the choice outlives the sheet. It stays unset
    // unless a name is picked, which is how "Annuler" yields nothing.
    auto choisi = std::make_shared<std::optional<QString>>();
    // itemActivated covers the keyboard and itemClicked a single tap; should one tap raise both,
    // the same name is stored twice.
    for (auto signal : {&QListWidget::itemActivated, &QListWidget::itemClicked})
        QObject::connect(liste, signal, f, [f, choisi](QListWidgetItem* it) {
            *choisi = it->text();
            f->fermer();
        });
    QObject::connect(annuler, &QPushButton::clicked, f, &FeuilleBas::fermer);
    f->ouvrir();
    co_await FeuilleBas::attendreFermeture(f);
    co_return *choisi;
}

QDialog* dialogueSuppressionTable(QWidget* parent, const QString& texte, std::function<void()> supprimer)
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("dialogueSupprimerTable"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Confirmer la suppression"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("<b>Confirmer la suppression</b>"), d));
    l->addWidget(new QLabel(texte, d));
    auto* rang = new QHBoxLayout;
    rang->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* oui = new QPushButton(QStringLiteral("Supprimer"), d);
    oui->setObjectName(QStringLiteral("confirmerSuppression"));
    oui->setStyleSheet(QStringLiteral("color:#C62828;"));
    rang->addWidget(annuler);
    rang->addWidget(oui);
    l->addLayout(rang);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(oui, &QPushButton::clicked, d, [d, supprimer] {
        // As in dialogueNom(), closing comes before the callback, so whatever `supprimer` shows
        // does not appear over this dialog.
        d->accept();
        supprimer();
    });
    d->open();
    return d;
}
}
