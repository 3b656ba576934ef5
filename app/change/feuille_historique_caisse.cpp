/*
 * Shows cash movements in a bottom sheet with a search box, a date range and, for an
 * administrator, deletion. The sheet neither queries nor deletes: it emits filtresChanges,
 * plageDemandee and suppressionDemandee, and its content is set through montrerChargement,
 * montrerLignes and montrerErreur. The delegate paints each row from the map stored in its item,
 * using the texts of textesEntree. _lignes and the list widget must keep the same order, because
 * the selected row number is used as an index into _lignes.
 */
#include "change/feuille_historique_caisse.h"
#include "change/journal_caisse.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/icone.h"
#include "services/nombres.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {

// Holds the whole entry as a map in the list item, so painting needs no access to the sheet.
constexpr int roleLigneHistorique = Qt::UserRole + 1;

// One entry drawn as a light card: the type's badge, the title, the label on two lines at most,
// the cashier and date in grey, and the amount at the right in the type's colour.
class DelegueHistoriqueCaisse : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is the same for all rows, whether the label takes one line or two. With a font
    // height of 16 it is 92: the card loses 8 to its outer margins, leaving 84, and the texts end
    // at 74.
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override
    {
        const QFontMetrics fm(o.font);
        return QSize(300, fm.height() * 4 + 28);
    }

    // The amount is measured before the texts at the left, since they get the width it leaves. The
    // painter is shared with the other rows, so its state is saved at the start and restored at
    // the end.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const QVariantMap ligne = i.data(roleLigneHistorique).toMap();
        const QStringList t = FeuilleHistoriqueCaisse::textesEntree(ligne);
        const QString type = guichet::texte(ligne.value(QStringLiteral("type")));
        const QColor couleur = JournalCaisse::couleurType(type);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF carte = QRectF(o.rect).adjusted(2, 4, -2, -4);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 10, 10);
        p->fillPath(chemin, (o.state & QStyle::State_Selected) ? QColor(0xE3, 0xEA, 0xF6) : QColor(0xF7, 0xF8, 0xFA));
        p->setPen(QColor(0xE0, 0xE0, 0xE0));
        p->drawPath(chemin);
        const QFontMetrics fm(o.font);
        const int badge = 40;
        const QRectF rond(carte.left() + 10, carte.center().y() - badge / 2.0, badge, badge);
        QColor fond = couleur;
        fond.setAlphaF(0.15);
        p->setPen(Qt::NoPen);
        p->setBrush(fond);
        p->drawEllipse(rond);
        p->drawPixmap(rond.adjusted(10, 10, -10, -10).toRect(), pixmapIcone(JournalCaisse::iconeType(type), 20, couleur));
        QFont gras = o.font;
        gras.setBold(true);
        p->setFont(gras);
        // Measured in bold because it is drawn in bold. In a row 400 wide, an amount of 92 gets
        // 100 and starts at 286; the texts start at 64, after the badge, and keep 214 up to a gap
        // of 8.
        const int largeurMontant = QFontMetrics(gras).horizontalAdvance(t.value(3)) + 8;
        const QRectF montant(carte.right() - largeurMontant - 12, carte.top(), largeurMontant, carte.height());
        p->setPen(couleur);
        p->drawText(montant, Qt::AlignRight | Qt::AlignVCenter, t.value(3));
        const double x = rond.right() + 12, largeur = montant.left() - x - 8;
        double y = carte.top() + 8;
        p->setPen(QColor(0x21, 0x21, 0x21));
        p->drawText(QRectF(x, y, largeur, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(gras).elidedText(t.value(0), Qt::ElideRight, int(largeur)));
        y += fm.height() + 2;
        p->setFont(o.font);
        // The label takes two lines at most, cut with an ellipsis.
        const QString libelle = t.value(1);
        // Steps back from one space to the previous until the first part fits. If "Vente de
        // dollars" has room for ten characters, the cut falls on the space at 8, giving "Vente de"
        // and, once trimmed, "dollars".
        int coupe = libelle.size();
        while (coupe > 0 && fm.horizontalAdvance(libelle.left(coupe)) > largeur) coupe = libelle.lastIndexOf(QLatin1Char(' '), coupe - 1);
        // No space gives a first part that fits: the whole label goes on the first line, where it
        // is elided, and the second stays empty.
        if (coupe <= 0) coupe = libelle.size();
        const QString l1 = fm.elidedText(libelle.left(coupe), Qt::ElideRight, int(largeur));
        const QString l2 = fm.elidedText(libelle.mid(coupe).trimmed(), Qt::ElideRight, int(largeur));
        p->drawText(QRectF(x, y, largeur, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l1);
        y += fm.height();
        // Without a second line y does not advance, so the cashier and date move up under the
        // label.
        if (!l2.isEmpty()) {
            p->drawText(QRectF(x, y, largeur, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l2);
            y += fm.height();
        }
        QFont petit = o.font;
        // Has a floor of 7 points: 10 gives 8.5, but 8 gives 7 rather than 6.5. A font sized in
        // pixels reports -1 and also ends at 7.
        petit.setPointSizeF(qMax(7.0, o.font.pointSizeF() - 1.5));
        p->setFont(petit);
        p->setPen(QColor(0x75, 0x75, 0x75));
        p->drawText(QRectF(x, y, largeur, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(petit).elidedText(t.value(2), Qt::ElideRight, int(largeur)));
        p->restore();
    }
};
}

// The order of the four texts is a contract with the delegate, which reads them by position:
// title, label, cashier with date and time, amount with currency. The tooltip and the accessible
// text join the same list.
QStringList FeuilleHistoriqueCaisse::textesEntree(const QVariantMap& l)
{
    const QString type = guichet::texte(l.value(QStringLiteral("type")));
    const QString titre = JournalCaisse::libelleType(type);
    // Only an absent or null label is replaced by the type's title; an empty text that is not null
    // is kept as it is.
    const QString libelle = l.value(QStringLiteral("libelle")).isNull() ? titre : guichet::texte(l.value(QStringLiteral("libelle")));
    const QString qui = guichet::texte(l.value(QStringLiteral("caissier_nom"))) + QStringLiteral(" • ") + guichet::texte(l.value(QStringLiteral("date_operation"))) +
                        QLatin1Char(' ') + guichet::texte(l.value(QStringLiteral("heure")));
    const QString montant = nombres::montantAuPlusDeuxDecimales(guichet::nombre(l.value(QStringLiteral("montant")))) + QLatin1Char(' ') +
                            guichet::texte(l.value(QStringLiteral("devise")));
    return {titre, libelle, qui, montant};
}

FeuilleHistoriqueCaisse::FeuilleHistoriqueCaisse(QWidget* ecran, bool admin)
    : FeuilleBas(ecran, 0.9, QStringLiteral("feuilleHistoriqueCaisse")), _admin(admin)
{
    panneau()->setStyleSheet(QStringLiteral("QFrame{background:white;}"));
    auto* v = new QVBoxLayout(panneau());
    v->setContentsMargins(16, 8, 16, 12);
    auto* poignee = new QFrame(panneau());
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    v->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* entete = new QHBoxLayout;
    entete->addWidget(etiquetteIcone(QStringLiteral("history"), 24, QColor(0x00, 0x20, 0x60), panneau()));
    auto* titre = new QLabel(QStringLiteral("Historique des soldes"), panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    entete->addWidget(titre, 1);
    auto* fermer = new QToolButton(panneau());
    fermer->setObjectName(QStringLiteral("fermerHistorique"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    fermer->setToolTip(QStringLiteral("Fermer"));
    fermer->setAutoRaise(true);
    poserIcone(fermer, QStringLiteral("close"));
    entete->addWidget(fermer);
    v->addLayout(entete);
    _recherche = guichet::champRecherche(panneau(), QStringLiteral("Rechercher (libellé, caissier, devise)…"));
    _recherche->setObjectName(QStringLiteral("rechercheHistorique"));
    v->addWidget(_recherche);
    auto* filtres = new QHBoxLayout;
    _dates = guichet::boutonNomme(QStringLiteral("Filtrer par dates"), QStringLiteral("filtreDates"), panneau());
    poserIcone(_dates, QStringLiteral("date_range"));
    filtres->addWidget(_dates);
    _effacer = new QToolButton(panneau());
    _effacer->setObjectName(QStringLiteral("effacerFiltre"));
    _effacer->setAccessibleName(QStringLiteral("Effacer le filtre"));
    _effacer->setToolTip(QStringLiteral("Effacer le filtre"));
    _effacer->setAutoRaise(true);
    poserIcone(_effacer, QStringLiteral("clear"));
    // Stays hidden until a bound is set; majBoutonDates decides from then on.
    _effacer->hide();
    filtres->addWidget(_effacer);
    filtres->addStretch(1);
    v->addLayout(filtres);
    auto* trait = new QFrame(panneau());
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
    v->addWidget(trait);
    // One page shows at a time: the message for loading, error or an empty result, otherwise the
    // list.
    _pages = new QStackedWidget(panneau());
    _message = new QLabel(_pages);
    _message->setObjectName(QStringLiteral("messageHistorique"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _pages->addWidget(_message);
    _liste = new QListWidget(_pages);
    _liste->setObjectName(QStringLiteral("listeHistoriqueCaisse"));
    _liste->setAccessibleName(QStringLiteral("Historique des soldes"));
    _liste->setSpacing(4);
    _liste->setFrameShape(QFrame::NoFrame);
    // The view does not take ownership of a delegate, so the list is also made its parent and
    // deletes it.
    _liste->setItemDelegate(new DelegueHistoriqueCaisse(_liste));
    // Only the custom policy makes the list emit customContextMenuRequested, so the deletion menu
    // below cannot open for other users.
    _liste->setContextMenuPolicy(_admin ? Qt::CustomContextMenu : Qt::NoContextMenu);
    _pages->addWidget(_liste);
    v->addWidget(_pages, 1);
    _supprimer = guichet::boutonNomme(QStringLiteral("Supprimer"), QStringLiteral("supprimerMouvement"), panneau());
    poserIcone(_supprimer, QStringLiteral("delete"), QColor(0xD3, 0x2F, 0x2F));
    _supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#D32F2F;}"));
    _supprimer->setEnabled(false);
    _supprimer->setVisible(_admin);
    v->addWidget(_supprimer, 0, Qt::AlignRight);

    connect(fermer, &QToolButton::clicked, this, &FeuilleBas::fermer);
    connect(_recherche, &QLineEdit::textChanged, this, &FeuilleHistoriqueCaisse::filtresChanges);
    connect(_dates, &QPushButton::clicked, this, &FeuilleHistoriqueCaisse::plageDemandee);
    // Clearing is a choice of two open bounds, so it takes the same path as a new range: button
    // text, visibility, then signal.
    connect(_effacer, &QToolButton::clicked, this, [this] { choisirDates(std::nullopt, std::nullopt); });
    // The row is -1 when nothing is current, for instance after the list is cleared, and the
    // button is then disabled.
    connect(_liste, &QListWidget::currentRowChanged, this, [this](int r) { _supprimer->setEnabled(_admin && r >= 0 && r < _lignes.size()); });
    connect(_supprimer, &QPushButton::clicked, this, &FeuilleHistoriqueCaisse::supprimerChoisie);
    connect(_liste, &QListWidget::customContextMenuRequested, this, [this](const QPoint& ou) {
        QListWidgetItem* item = _liste->itemAt(ou);
        if (!item) return;
        // supprimerChoisie works on the current row, so the entry under the pointer has to become
        // current before the menu opens.
        _liste->setCurrentItem(item);
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("menuMouvement"));
        // popup returns at once, so the menu must outlive this function and delete itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(icone(QStringLiteral("delete"), QColor(0xD3, 0x2F, 0x2F)), QStringLiteral("Supprimer"), this, &FeuilleHistoriqueCaisse::supprimerChoisie);
        menu->popup(_liste->viewport()->mapToGlobal(ou));
    });
}

QString FeuilleHistoriqueCaisse::recherche() const { return _recherche->text().trimmed(); }

// The bounds and the button are updated before the signal goes out, so whoever handles it finds
// the new state.
void FeuilleHistoriqueCaisse::choisirDates(std::optional<QDate> debut, std::optional<QDate> fin)
{
    _debut = debut;
    _fin = fin;
    majBoutonDates();
    emit filtresChanges();
}

// Either bound may be missing and shows as an ellipsis: a start of 1 March 2024 without an end
// reads "01/03/24 – …". One bound is enough to offer the clear button.
void FeuilleHistoriqueCaisse::majBoutonDates()
{
    const bool date = _debut || _fin;
    const auto jj = [](const std::optional<QDate>& d) { return d ? d->toString(QStringLiteral("dd/MM/yy")) : QStringLiteral("…"); };
    _dates->setText(date ? jj(_debut) + QStringLiteral(" – ") + jj(_fin) : QStringLiteral("Filtrer par dates"));
    _effacer->setVisible(date);
}

// The previous rows stay in memory behind the message. Their selection may remain too, which is
// why deletion is disabled explicitly. The style is reset because an error or an empty result
// leaves its colour on the shared label.
void FeuilleHistoriqueCaisse::montrerChargement()
{
    _message->setStyleSheet(QString());
    _message->setText(QStringLiteral("Chargement…"));
    _pages->setCurrentWidget(_message);
    _supprimer->setEnabled(false);
}

// Unlike loading, an error drops the previous rows. _lignes is emptied before the widget, so a row
// change emitted during the clearing finds no valid index and cannot enable deletion.
void FeuilleHistoriqueCaisse::montrerErreur(const QString& texte)
{
    _lignes.clear();
    _liste->clear();
    _message->setStyleSheet(QStringLiteral("color:#D32F2F;"));
    _message->setText(QStringLiteral("Erreur : ") + texte);
    _pages->setCurrentWidget(_message);
    _supprimer->setEnabled(false);
}

// Replaces the whole content; the earlier selection is not kept, so deletion waits for a new
// choice.
void FeuilleHistoriqueCaisse::montrerLignes(const QList<QVariantMap>& lignes)
{
    _lignes = lignes;
    _liste->clear();
    _supprimer->setEnabled(false);
    if (lignes.isEmpty()) {
        _message->setStyleSheet(QStringLiteral("color:#757575;"));
        _message->setText(QStringLiteral("Aucune opération"));
        _pages->setCurrentWidget(_message);
        return;
    }
    for (const QVariantMap& l : lignes) {
        // Giving the list as parent appends the item at the end, which keeps its row equal to its
        // index in _lignes.
        auto* item = new QListWidgetItem(_liste);
        const QStringList t = textesEntree(l);
        item->setData(roleLigneHistorique, l);
        // The items have no display text, as the delegate draws everything itself; this role gives
        // assistive tools the words.
        item->setData(Qt::AccessibleTextRole, t.join(QStringLiteral(", ")));
        item->setToolTip(t.join(QLatin1Char('\n')));
    }
    _pages->setCurrentWidget(_liste);
}

// Reached from both the button and the menu, so the right and the row are checked again here. The
// entry is only handed over with the signal: it stays in the list until the rows are replaced.
void FeuilleHistoriqueCaisse::supprimerChoisie()
{
    const int r = _liste->currentRow();
    if (!_admin || r < 0 || r >= _lignes.size()) return;
    emit suppressionDemandee(_lignes.at(r));
}
}
