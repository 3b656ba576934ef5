#include "abonnes/tableur_abonnes.h"
#include <QRegularExpression>
#include <cmath>

namespace zolt::abonnes {

const QStringList& champsModele()
{
    static const QStringList c{QStringLiteral("nom"),     QStringLiteral("categorie"),         QStringLiteral("telephone"),
                               QStringLiteral("adresse"), QStringLiteral("email"),             QStringLiteral("nombre_prestation"),
                               QStringLiteral("cout_unit_prestation"), QStringLiteral("devise"), QStringLiteral("password")};
    return c;
}

SpreadsheetReader::Table templateRows()
{
    return {champsModele(),
            {QStringLiteral("Société Kivu Services"), QStringLiteral("Société"), QStringLiteral("+243810000001"), QStringLiteral("12 avenue du Lac, Goma"),
             QStringLiteral("contact@kivuservices.cd"), QStringLiteral("2"), QStringLiteral("5.00"), QStringLiteral("USD"), QStringLiteral("4821")},
            {QStringLiteral("ONG Mains Unies"), QStringLiteral("ONG"), QStringLiteral("+243990000002"), QStringLiteral("7 rue des Palmiers, Bukavu"),
             QStringLiteral("info@mainsunies.org"), QStringLiteral("4"), QStringLiteral("15"), QStringLiteral("USD"), QStringLiteral("3907")}};
}

QString _norm(const QString& texte)
{
    QString s = texte.toLower().trimmed();
    static const QList<std::pair<QString, QChar>> accents{{QStringLiteral("éèêë"), QLatin1Char('e')}, {QStringLiteral("àâä"), QLatin1Char('a')},
                                                          {QStringLiteral("îï"), QLatin1Char('i')},   {QStringLiteral("ôö"), QLatin1Char('o')},
                                                          {QStringLiteral("ùûü"), QLatin1Char('u')},  {QStringLiteral("ç"), QLatin1Char('c')}};
    for (QChar& c : s)
        for (const auto& [lettres, simple] : accents)
            if (lettres.contains(c)) c = simple;
    QString r;
    for (const QChar c : std::as_const(s))
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) r.append(c);
    return r;
}

QString _matchField(const QString& entete)
{
    const QString n = _norm(entete);
    const auto un = [&n](std::initializer_list<const char*> mots) {
        for (const char* m : mots)
            if (n.contains(QLatin1String(m))) return true;
        return false;
    };
    if (un({"nombre", "nbr", "qte", "quantite"})) return QStringLiteral("nombre_prestation");
    if (un({"cout", "prix", "montant", "tarif"})) return QStringLiteral("cout_unit_prestation");
    if (un({"categ"})) return QStringLiteral("categorie");
    if (un({"tel", "phone", "contact"})) return QStringLiteral("telephone");
    if (un({"adresse", "address"})) return QStringLiteral("adresse");
    if (un({"mail"})) return QStringLiteral("email");
    if (un({"devise", "monnaie", "currency"})) return QStringLiteral("devise");
    if (un({"passe", "password", "mdp", "motdepasse"})) return QStringLiteral("password");
    if (un({"nom"}) && !un({"user"})) return QStringLiteral("nom");
    return {};
}

AbonnesDuTableur mapToAbonnes(const SpreadsheetReader::Table& rows)
{
    AbonnesDuTableur r;
    if (rows.isEmpty()) return r;
    QList<std::pair<int, QString>> colonnes;
    const QStringList& premiere = rows.first();
    for (int i = 0; i < premiere.size(); ++i) {
        const QString champ = _matchField(premiere.at(i));
        if (champ.isEmpty()) continue;
        if (std::none_of(colonnes.begin(), colonnes.end(), [&](const auto& c) { return c.second == champ; })) colonnes.append({i, champ});
    }
    r.enTeteReconnu = colonnes.size() >= 2;
    if (!r.enTeteReconnu) {
        colonnes.clear();
        for (int i = 0; i < champsModele().size(); ++i) colonnes.append({i, champsModele().at(i)});
    }
    for (const auto& c : std::as_const(colonnes)) r.colonnes.append(c.second);
    for (qsizetype l = r.enTeteReconnu ? 1 : 0; l < rows.size(); ++l) {
        const QStringList& ligne = rows.at(l);
        if (std::all_of(ligne.begin(), ligne.end(), [](const QString& c) { return c.trimmed().isEmpty(); })) continue;
        QVariantMap abonne;
        for (const auto& [i, champ] : std::as_const(colonnes)) abonne.insert(champ, i < ligne.size() ? ligne.at(i) : QString());
        if (abonne.value(QStringLiteral("nom")).toString().trimmed().isEmpty()) continue;
        r.abonnes.append(abonne);
    }
    return r;
}

double _num(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Float) return v.toDouble();
    QString t = v.toString();
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    if (t.isEmpty()) return 0;
    if (t.contains(QLatin1Char(',')) && t.contains(QLatin1Char('.'))) t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

int nombrePrestations(const QVariantMap& ligne)
{
    const double n = std::round(_num(ligne.value(QStringLiteral("nombre_prestation"))));
    // A count nobody could mean (a typo of many digits) must not create millions of rows.
    return n > 0 ? int(std::min(n, 100000.0)) : 0;
}
}
