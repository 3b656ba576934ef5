/*
 * Builds a telephone input that pairs a country button with a number line and turns what is typed
 * into one digits-only international number. The country table feeds three paths: the country
 * looked up when the field is built, the guess made from an initial number, and the picker's
 * search list. The current country and the raw text of the line are the only source of the number;
 * normalised form, validity, icon and messages are worked out again from them at each refresh. A
 * change of text or country stores the new value first, then refreshes the display, then notifies
 * the owner, so the callback finds the field already up to date.
 */
#include "components/whatsapp_phone_field.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zolt {

// The list is built on the first call and lives until the program ends, so references to it or to
// its rows stay valid. The ISO code is the key of a row; the dial code is not, since Canada and
// the United States share "1" and Kazakhstan and Russia share "7".
const QList<Country>& tableDesPays()
{
    // Each row is name, ISO code, dial code, in the order of the Country fields. Some dial codes
    // run to four digits, such as "1242" for the Bahamas, which is why code lengths up to 4 are
    // tried when an initial number is read. Names carry their accents; the search removes them on
    // the fly.
    static const QList<Country> t = {
        {QStringLiteral("Afghanistan"), QStringLiteral("AF"), QStringLiteral("93")},
        {QStringLiteral("Afrique du Sud"), QStringLiteral("ZA"), QStringLiteral("27")},
        {QStringLiteral("Albanie"), QStringLiteral("AL"), QStringLiteral("355")},
        {QStringLiteral("Algérie"), QStringLiteral("DZ"), QStringLiteral("213")},
        {QStringLiteral("Allemagne"), QStringLiteral("DE"), QStringLiteral("49")},
        {QStringLiteral("Andorre"), QStringLiteral("AD"), QStringLiteral("376")},
        {QStringLiteral("Angola"), QStringLiteral("AO"), QStringLiteral("244")},
        {QStringLiteral("Antigua-et-Barbuda"), QStringLiteral("AG"), QStringLiteral("1268")},
        {QStringLiteral("Arabie saoudite"), QStringLiteral("SA"), QStringLiteral("966")},
        {QStringLiteral("Argentine"), QStringLiteral("AR"), QStringLiteral("54")},
        {QStringLiteral("Arménie"), QStringLiteral("AM"), QStringLiteral("374")},
        {QStringLiteral("Australie"), QStringLiteral("AU"), QStringLiteral("61")},
        {QStringLiteral("Autriche"), QStringLiteral("AT"), QStringLiteral("43")},
        {QStringLiteral("Azerbaïdjan"), QStringLiteral("AZ"), QStringLiteral("994")},
        {QStringLiteral("Bahamas"), QStringLiteral("BS"), QStringLiteral("1242")},
        {QStringLiteral("Bahreïn"), QStringLiteral("BH"), QStringLiteral("973")},
        {QStringLiteral("Bangladesh"), QStringLiteral("BD"), QStringLiteral("880")},
        {QStringLiteral("Barbade"), QStringLiteral("BB"), QStringLiteral("1246")},
        {QStringLiteral("Belgique"), QStringLiteral("BE"), QStringLiteral("32")},
        {QStringLiteral("Belize"), QStringLiteral("BZ"), QStringLiteral("501")},
        {QStringLiteral("Bénin"), QStringLiteral("BJ"), QStringLiteral("229")},
        {QStringLiteral("Bhoutan"), QStringLiteral("BT"), QStringLiteral("975")},
        {QStringLiteral("Biélorussie"), QStringLiteral("BY"), QStringLiteral("375")},
        {QStringLiteral("Birmanie (Myanmar)"), QStringLiteral("MM"), QStringLiteral("95")},
        {QStringLiteral("Bolivie"), QStringLiteral("BO"), QStringLiteral("591")},
        {QStringLiteral("Bosnie-Herzégovine"), QStringLiteral("BA"), QStringLiteral("387")},
        {QStringLiteral("Botswana"), QStringLiteral("BW"), QStringLiteral("267")},
        {QStringLiteral("Brésil"), QStringLiteral("BR"), QStringLiteral("55")},
        {QStringLiteral("Brunei"), QStringLiteral("BN"), QStringLiteral("673")},
        {QStringLiteral("Bulgarie"), QStringLiteral("BG"), QStringLiteral("359")},
        {QStringLiteral("Burkina Faso"), QStringLiteral("BF"), QStringLiteral("226")},
        {QStringLiteral("Burundi"), QStringLiteral("BI"), QStringLiteral("257")},
        {QStringLiteral("Cambodge"), QStringLiteral("KH"), QStringLiteral("855")},
        {QStringLiteral("Cameroun"), QStringLiteral("CM"), QStringLiteral("237")},
        {QStringLiteral("Canada"), QStringLiteral("CA"), QStringLiteral("1")},
        {QStringLiteral("Cap-Vert"), QStringLiteral("CV"), QStringLiteral("238")},
        {QStringLiteral("Chili"), QStringLiteral("CL"), QStringLiteral("56")},
        {QStringLiteral("Chine"), QStringLiteral("CN"), QStringLiteral("86")},
        {QStringLiteral("Chypre"), QStringLiteral("CY"), QStringLiteral("357")},
        {QStringLiteral("Colombie"), QStringLiteral("CO"), QStringLiteral("57")},
        {QStringLiteral("Comores"), QStringLiteral("KM"), QStringLiteral("269")},
        {QStringLiteral("Congo-Brazzaville"), QStringLiteral("CG"), QStringLiteral("242")},
        {QStringLiteral("Congo-Kinshasa (RDC)"), QStringLiteral("CD"), QStringLiteral("243")},
        {QStringLiteral("Corée du Nord"), QStringLiteral("KP"), QStringLiteral("850")},
        {QStringLiteral("Corée du Sud"), QStringLiteral("KR"), QStringLiteral("82")},
        {QStringLiteral("Costa Rica"), QStringLiteral("CR"), QStringLiteral("506")},
        {QStringLiteral("Côte d'Ivoire"), QStringLiteral("CI"), QStringLiteral("225")},
        {QStringLiteral("Croatie"), QStringLiteral("HR"), QStringLiteral("385")},
        {QStringLiteral("Cuba"), QStringLiteral("CU"), QStringLiteral("53")},
        {QStringLiteral("Danemark"), QStringLiteral("DK"), QStringLiteral("45")},
        {QStringLiteral("Djibouti"), QStringLiteral("DJ"), QStringLiteral("253")},
        {QStringLiteral("Dominique"), QStringLiteral("DM"), QStringLiteral("1767")},
        {QStringLiteral("Égypte"), QStringLiteral("EG"), QStringLiteral("20")},
        {QStringLiteral("Émirats arabes unis"), QStringLiteral("AE"), QStringLiteral("971")},
        {QStringLiteral("Équateur"), QStringLiteral("EC"), QStringLiteral("593")},
        {QStringLiteral("Érythrée"), QStringLiteral("ER"), QStringLiteral("291")},
        {QStringLiteral("Espagne"), QStringLiteral("ES"), QStringLiteral("34")},
        {QStringLiteral("Estonie"), QStringLiteral("EE"), QStringLiteral("372")},
        {QStringLiteral("Eswatini"), QStringLiteral("SZ"), QStringLiteral("268")},
        {QStringLiteral("États-Unis"), QStringLiteral("US"), QStringLiteral("1")},
        {QStringLiteral("Éthiopie"), QStringLiteral("ET"), QStringLiteral("251")},
        {QStringLiteral("Fidji"), QStringLiteral("FJ"), QStringLiteral("679")},
        {QStringLiteral("Finlande"), QStringLiteral("FI"), QStringLiteral("358")},
        {QStringLiteral("France"), QStringLiteral("FR"), QStringLiteral("33")},
        {QStringLiteral("Gabon"), QStringLiteral("GA"), QStringLiteral("241")},
        {QStringLiteral("Gambie"), QStringLiteral("GM"), QStringLiteral("220")},
        {QStringLiteral("Géorgie"), QStringLiteral("GE"), QStringLiteral("995")},
        {QStringLiteral("Ghana"), QStringLiteral("GH"), QStringLiteral("233")},
        {QStringLiteral("Grèce"), QStringLiteral("GR"), QStringLiteral("30")},
        {QStringLiteral("Grenade"), QStringLiteral("GD"), QStringLiteral("1473")},
        {QStringLiteral("Guatemala"), QStringLiteral("GT"), QStringLiteral("502")},
        {QStringLiteral("Guinée"), QStringLiteral("GN"), QStringLiteral("224")},
        {QStringLiteral("Guinée équatoriale"), QStringLiteral("GQ"), QStringLiteral("240")},
        {QStringLiteral("Guinée-Bissau"), QStringLiteral("GW"), QStringLiteral("245")},
        {QStringLiteral("Guyana"), QStringLiteral("GY"), QStringLiteral("592")},
        {QStringLiteral("Haïti"), QStringLiteral("HT"), QStringLiteral("509")},
        {QStringLiteral("Honduras"), QStringLiteral("HN"), QStringLiteral("504")},
        {QStringLiteral("Hongrie"), QStringLiteral("HU"), QStringLiteral("36")},
        {QStringLiteral("Îles Marshall"), QStringLiteral("MH"), QStringLiteral("692")},
        {QStringLiteral("Îles Salomon"), QStringLiteral("SB"), QStringLiteral("677")},
        {QStringLiteral("Inde"), QStringLiteral("IN"), QStringLiteral("91")},
        {QStringLiteral("Indonésie"), QStringLiteral("ID"), QStringLiteral("62")},
        {QStringLiteral("Irak"), QStringLiteral("IQ"), QStringLiteral("964")},
        {QStringLiteral("Iran"), QStringLiteral("IR"), QStringLiteral("98")},
        {QStringLiteral("Irlande"), QStringLiteral("IE"), QStringLiteral("353")},
        {QStringLiteral("Islande"), QStringLiteral("IS"), QStringLiteral("354")},
        {QStringLiteral("Israël"), QStringLiteral("IL"), QStringLiteral("972")},
        {QStringLiteral("Italie"), QStringLiteral("IT"), QStringLiteral("39")},
        {QStringLiteral("Jamaïque"), QStringLiteral("JM"), QStringLiteral("1876")},
        {QStringLiteral("Japon"), QStringLiteral("JP"), QStringLiteral("81")},
        {QStringLiteral("Jordanie"), QStringLiteral("JO"), QStringLiteral("962")},
        {QStringLiteral("Kazakhstan"), QStringLiteral("KZ"), QStringLiteral("7")},
        {QStringLiteral("Kenya"), QStringLiteral("KE"), QStringLiteral("254")},
        {QStringLiteral("Kirghizistan"), QStringLiteral("KG"), QStringLiteral("996")},
        {QStringLiteral("Kiribati"), QStringLiteral("KI"), QStringLiteral("686")},
        {QStringLiteral("Koweït"), QStringLiteral("KW"), QStringLiteral("965")},
        {QStringLiteral("Laos"), QStringLiteral("LA"), QStringLiteral("856")},
        {QStringLiteral("Lesotho"), QStringLiteral("LS"), QStringLiteral("266")},
        {QStringLiteral("Lettonie"), QStringLiteral("LV"), QStringLiteral("371")},
        {QStringLiteral("Liban"), QStringLiteral("LB"), QStringLiteral("961")},
        {QStringLiteral("Liberia"), QStringLiteral("LR"), QStringLiteral("231")},
        {QStringLiteral("Libye"), QStringLiteral("LY"), QStringLiteral("218")},
        {QStringLiteral("Liechtenstein"), QStringLiteral("LI"), QStringLiteral("423")},
        {QStringLiteral("Lituanie"), QStringLiteral("LT"), QStringLiteral("370")},
        {QStringLiteral("Luxembourg"), QStringLiteral("LU"), QStringLiteral("352")},
        {QStringLiteral("Macédoine du Nord"), QStringLiteral("MK"), QStringLiteral("389")},
        {QStringLiteral("Madagascar"), QStringLiteral("MG"), QStringLiteral("261")},
        {QStringLiteral("Malaisie"), QStringLiteral("MY"), QStringLiteral("60")},
        {QStringLiteral("Malawi"), QStringLiteral("MW"), QStringLiteral("265")},
        {QStringLiteral("Maldives"), QStringLiteral("MV"), QStringLiteral("960")},
        {QStringLiteral("Mali"), QStringLiteral("ML"), QStringLiteral("223")},
        {QStringLiteral("Malte"), QStringLiteral("MT"), QStringLiteral("356")},
        {QStringLiteral("Maroc"), QStringLiteral("MA"), QStringLiteral("212")},
        {QStringLiteral("Maurice"), QStringLiteral("MU"), QStringLiteral("230")},
        {QStringLiteral("Mauritanie"), QStringLiteral("MR"), QStringLiteral("222")},
        {QStringLiteral("Mexique"), QStringLiteral("MX"), QStringLiteral("52")},
        {QStringLiteral("Micronésie"), QStringLiteral("FM"), QStringLiteral("691")},
        {QStringLiteral("Moldavie"), QStringLiteral("MD"), QStringLiteral("373")},
        {QStringLiteral("Monaco"), QStringLiteral("MC"), QStringLiteral("377")},
        {QStringLiteral("Mongolie"), QStringLiteral("MN"), QStringLiteral("976")},
        {QStringLiteral("Monténégro"), QStringLiteral("ME"), QStringLiteral("382")},
        {QStringLiteral("Mozambique"), QStringLiteral("MZ"), QStringLiteral("258")},
        {QStringLiteral("Namibie"), QStringLiteral("NA"), QStringLiteral("264")},
        {QStringLiteral("Nauru"), QStringLiteral("NR"), QStringLiteral("674")},
        {QStringLiteral("Népal"), QStringLiteral("NP"), QStringLiteral("977")},
        {QStringLiteral("Nicaragua"), QStringLiteral("NI"), QStringLiteral("505")},
        {QStringLiteral("Niger"), QStringLiteral("NE"), QStringLiteral("227")},
        {QStringLiteral("Nigeria"), QStringLiteral("NG"), QStringLiteral("234")},
        {QStringLiteral("Norvège"), QStringLiteral("NO"), QStringLiteral("47")},
        {QStringLiteral("Nouvelle-Zélande"), QStringLiteral("NZ"), QStringLiteral("64")},
        {QStringLiteral("Oman"), QStringLiteral("OM"), QStringLiteral("968")},
        {QStringLiteral("Ouganda"), QStringLiteral("UG"), QStringLiteral("256")},
        {QStringLiteral("Ouzbékistan"), QStringLiteral("UZ"), QStringLiteral("998")},
        {QStringLiteral("Pakistan"), QStringLiteral("PK"), QStringLiteral("92")},
        {QStringLiteral("Palaos"), QStringLiteral("PW"), QStringLiteral("680")},
        {QStringLiteral("Palestine"), QStringLiteral("PS"), QStringLiteral("970")},
        {QStringLiteral("Panama"), QStringLiteral("PA"), QStringLiteral("507")},
        {QStringLiteral("Papouasie-Nouvelle-Guinée"), QStringLiteral("PG"), QStringLiteral("675")},
        {QStringLiteral("Paraguay"), QStringLiteral("PY"), QStringLiteral("595")},
        {QStringLiteral("Pays-Bas"), QStringLiteral("NL"), QStringLiteral("31")},
        {QStringLiteral("Pérou"), QStringLiteral("PE"), QStringLiteral("51")},
        {QStringLiteral("Philippines"), QStringLiteral("PH"), QStringLiteral("63")},
        {QStringLiteral("Pologne"), QStringLiteral("PL"), QStringLiteral("48")},
        {QStringLiteral("Portugal"), QStringLiteral("PT"), QStringLiteral("351")},
        {QStringLiteral("Qatar"), QStringLiteral("QA"), QStringLiteral("974")},
        {QStringLiteral("République centrafricaine"), QStringLiteral("CF"), QStringLiteral("236")},
        {QStringLiteral("République dominicaine"), QStringLiteral("DO"), QStringLiteral("1809")},
        {QStringLiteral("République tchèque"), QStringLiteral("CZ"), QStringLiteral("420")},
        {QStringLiteral("Roumanie"), QStringLiteral("RO"), QStringLiteral("40")},
        {QStringLiteral("Royaume-Uni"), QStringLiteral("GB"), QStringLiteral("44")},
        {QStringLiteral("Russie"), QStringLiteral("RU"), QStringLiteral("7")},
        {QStringLiteral("Rwanda"), QStringLiteral("RW"), QStringLiteral("250")},
        {QStringLiteral("Saint-Christophe-et-Niévès"), QStringLiteral("KN"), QStringLiteral("1869")},
        {QStringLiteral("Saint-Marin"), QStringLiteral("SM"), QStringLiteral("378")},
        {QStringLiteral("Saint-Vincent-et-les-Grenadines"), QStringLiteral("VC"), QStringLiteral("1784")},
        {QStringLiteral("Sainte-Lucie"), QStringLiteral("LC"), QStringLiteral("1758")},
        {QStringLiteral("Salvador"), QStringLiteral("SV"), QStringLiteral("503")},
        {QStringLiteral("Samoa"), QStringLiteral("WS"), QStringLiteral("685")},
        {QStringLiteral("Sao Tomé-et-Principe"), QStringLiteral("ST"), QStringLiteral("239")},
        {QStringLiteral("Sénégal"), QStringLiteral("SN"), QStringLiteral("221")},
        {QStringLiteral("Serbie"), QStringLiteral("RS"), QStringLiteral("381")},
        {QStringLiteral("Seychelles"), QStringLiteral("SC"), QStringLiteral("248")},
        {QStringLiteral("Sierra Leone"), QStringLiteral("SL"), QStringLiteral("232")},
        {QStringLiteral("Singapour"), QStringLiteral("SG"), QStringLiteral("65")},
        {QStringLiteral("Slovaquie"), QStringLiteral("SK"), QStringLiteral("421")},
        {QStringLiteral("Slovénie"), QStringLiteral("SI"), QStringLiteral("386")},
        {QStringLiteral("Somalie"), QStringLiteral("SO"), QStringLiteral("252")},
        {QStringLiteral("Soudan"), QStringLiteral("SD"), QStringLiteral("249")},
        {QStringLiteral("Soudan du Sud"), QStringLiteral("SS"), QStringLiteral("211")},
        {QStringLiteral("Sri Lanka"), QStringLiteral("LK"), QStringLiteral("94")},
        {QStringLiteral("Suède"), QStringLiteral("SE"), QStringLiteral("46")},
        {QStringLiteral("Suisse"), QStringLiteral("CH"), QStringLiteral("41")},
        {QStringLiteral("Suriname"), QStringLiteral("SR"), QStringLiteral("597")},
        {QStringLiteral("Syrie"), QStringLiteral("SY"), QStringLiteral("963")},
        {QStringLiteral("Tadjikistan"), QStringLiteral("TJ"), QStringLiteral("992")},
        {QStringLiteral("Tanzanie"), QStringLiteral("TZ"), QStringLiteral("255")},
        {QStringLiteral("Tchad"), QStringLiteral("TD"), QStringLiteral("235")},
        {QStringLiteral("Thaïlande"), QStringLiteral("TH"), QStringLiteral("66")},
        {QStringLiteral("Timor oriental"), QStringLiteral("TL"), QStringLiteral("670")},
        {QStringLiteral("Togo"), QStringLiteral("TG"), QStringLiteral("228")},
        {QStringLiteral("Tonga"), QStringLiteral("TO"), QStringLiteral("676")},
        {QStringLiteral("Trinité-et-Tobago"), QStringLiteral("TT"), QStringLiteral("1868")},
        {QStringLiteral("Tunisie"), QStringLiteral("TN"), QStringLiteral("216")},
        {QStringLiteral("Turkménistan"), QStringLiteral("TM"), QStringLiteral("993")},
        {QStringLiteral("Turquie"), QStringLiteral("TR"), QStringLiteral("90")},
        {QStringLiteral("Tuvalu"), QStringLiteral("TV"), QStringLiteral("688")},
        {QStringLiteral("Ukraine"), QStringLiteral("UA"), QStringLiteral("380")},
        {QStringLiteral("Uruguay"), QStringLiteral("UY"), QStringLiteral("598")},
        {QStringLiteral("Vanuatu"), QStringLiteral("VU"), QStringLiteral("678")},
        {QStringLiteral("Vatican"), QStringLiteral("VA"), QStringLiteral("379")},
        {QStringLiteral("Venezuela"), QStringLiteral("VE"), QStringLiteral("58")},
        {QStringLiteral("Viêt Nam"), QStringLiteral("VN"), QStringLiteral("84")},
        {QStringLiteral("Yémen"), QStringLiteral("YE"), QStringLiteral("967")},
        {QStringLiteral("Zambie"), QStringLiteral("ZM"), QStringLiteral("260")},
        {QStringLiteral("Zimbabwe"), QStringLiteral("ZW"), QStringLiteral("263")},
    };
    return t;
}

// With dial code "243", "0812 345 678" and "+243 812 345 678" both give "243812345678". The result
// is empty only when the input holds no digit at all (given a dial code that is not empty); the
// length is not checked here, that is the work of _isValid.
QString normalizeWhatsappNumber(const QString& indicatif, const QString& saisi)
{
    QString chiffres;
    // Only the ASCII digits are kept, so spaces, brackets, dashes, dots and the "+" vanish, and so
    // do digits of other scripts.
    for (const QChar c : saisi)
        if (c >= '0' && c <= '9') chiffres.append(c);
    if (chiffres.isEmpty()) return {};
    // The "00" prefix must go before the dial code is looked for. Otherwise "00243812345678" would
    // not match "243", would lose its zeros below and come out with the code twice.
    if (chiffres.startsWith(QLatin1String("00"))) chiffres.remove(0, 2);
    // Digits that already begin with the dial code are taken as a complete international number
    // and get no second code.
    if (chiffres.startsWith(indicatif)) return chiffres;
    // What is left is a national number: all its leading zeros go, not just one. Input made of
    // zeros alone, such as "0", leaves nothing after the code, so the result is the bare dial
    // code, which _isValid then refuses as too short.
    qsizetype i = 0;
    while (i < chiffres.size() && chiffres.at(i) == '0') ++i;
    return indicatif + chiffres.mid(i);
}

// Replaces character by character, so the text keeps its length after lower-casing: "Sénégal"
// becomes "senegal", and "œ" becomes a single "o", not "oe". Both the names and the search text go
// through it, so they meet in the same form.
QString _stripAccents(const QString& texte)
{
    // The two strings are read in parallel by position and must keep the same length and order:
    // "é" is at index 8 here and index 8 below is "e". A letter added to one needs its partner at
    // the same place in the other.
    static const QString avec = QStringLiteral("àáâäãåçèéêëìíîïñòóôöõùúûüýÿœæ");
    static const QString sans = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyyoa");
    // Lower-casing comes first because the table lists lower-case letters only; "É" is found as
    // "é".
    QString r = texte.toLower();
    for (qsizetype i = 0; i < r.size(); ++i) {
        const qsizetype k = avec.indexOf(r.at(i));
        if (k >= 0) r[i] = sans.at(k);
    }
    return r;
}

// A country is kept when its name contains the text or its dial code contains the digits, at any
// position: "sud" finds "Corée du Sud", and "+24" finds both "243" and "1242". A blank search
// keeps the whole table.
QList<Country> filtrerPays(const QString& recherche)
{
    const QString q = _stripAccents(recherche.trimmed());
    // The code search drops the "+", as codes are stored without it. A text with letters keeps
    // them here and so matches no code, while a lone "+" becomes empty and matches every country.
    QString chiffres = q;
    chiffres.remove('+');
    QList<Country> r;
    for (const auto& c : tableDesPays())
        if (q.isEmpty() || _stripAccents(c.nom).contains(q) || c.indicatif.contains(chiffres)) r.append(c);
    std::stable_sort(r.begin(), r.end(), [](const Country& a, const Country& b) { return a.nom < b.nom; });
    return r;
}

namespace {
// Gives a row of the static table for an ISO code in either case, and never fails: an unknown or
// empty code falls back to "CD". The reference may be kept, as the table is not destroyed before
// the program ends.
const Country& paysParIso(const QString& iso)
{
    const auto& t = tableDesPays();
    for (const auto& c : t)
        if (c.iso == iso.toUpper()) return c;
    for (const auto& c : t)
        if (c.iso == QLatin1String("CD")) return c;
    // Reached only if the "CD" row were taken out of the table; the list must then still hold at
    // least one row.
    return t.first();
}
}

// The order of the steps matters: all the widgets exist before the initial number is read and
// before the first refresh, as both write to them. An unknown default ISO code gives the country
// chosen by paysParIso. A disabled field greys out the number line and the country button, but
// still reports its number to the owner.
WhatsappPhoneField::WhatsappPhoneField(const QString& libelle, Rappel onChanged, const QString& initialNumber, bool enabled,
                                       const QString& isoParDefaut, QWidget* parent)
    : QWidget(parent), _onChanged(std::move(onChanged)), _country(paysParIso(isoParDefaut)), _actif(enabled)
{
    setObjectName(QStringLiteral("WhatsappPhoneField"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* etiquette = new QLabel(libelle, this);
    l->addWidget(etiquette);
    auto* ligne = new QHBoxLayout;
    _boutonPays = new QToolButton(this);
    _boutonPays->setObjectName(QStringLiteral("boutonPays"));
    // Announced as it shows (the dialling code), "Pays" as its description.
    _boutonPays->setAccessibleDescription(QStringLiteral("Pays"));
    _boutonPays->setEnabled(enabled);
    _boutonPays->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _boutonPays->setIconSize(QSize(22, 22));
    _champ = new QLineEdit(this);
    _champ->setObjectName(QStringLiteral("numeroTelephone"));
    _champ->setAccessibleName(libelle);
    _champ->setPlaceholderText(libelle);
    _champ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The pattern accepts the marks people use in written numbers as well as digits; they stay
    // visible in the line and are removed only when the number is normalised. It also accepts an
    // empty line, so emptiness is reported by messageValidation and not blocked while typing.
    _champ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 +\\-().]*")), _champ));
    _champ->setEnabled(enabled);
    etiquette->setBuddy(_champ);
    _icone = new QLabel(this);
    _icone->setObjectName(QStringLiteral("iconeValidite"));
    ligne->addWidget(_boutonPays);
    ligne->addWidget(_champ, 1);
    ligne->addWidget(_icone);
    l->addLayout(ligne);
    _aide = new QLabel(this);
    _aide->setObjectName(QStringLiteral("aideTelephone"));
    _erreur = new QLabel(this);
    _erreur->setObjectName(QStringLiteral("erreurTelephone"));
    _erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    l->addWidget(_aide);
    l->addWidget(_erreur);

    const QString initial = initialNumber.trimmed();
    // Done before textChanged is connected, so filling in a stored number does not count as a
    // user's edit and shows no error message.
    if (!initial.isEmpty()) _applyInitial(initial);
    // textChanged also fires when code sets the text, so an owner that writes through champ()
    // marks the field as touched and gets the callback, just as if the user had typed.
    connect(_champ, &QLineEdit::textChanged, this, [this] {
        _touche = true;
        _onNumChanged();
    });
    connect(_boutonPays, &QToolButton::clicked, this, [this] { _pickCountry(); });
    actualiser();
    // The first report waits for the event loop, so the owner's callback does not run inside this
    // constructor, when the owner may not yet hold the pointer to the field. With this as context,
    // the call is dropped if the field is destroyed before then.
    QTimer::singleShot(0, this, [this] { _notify(); });
}

// Splits a stored number into a country and a national part so that the line shows the national
// part only. The cases are tried in turn: national number with a leading zero, number with the
// current country's code, number with another known code, and last the digits as they are. Without
// any digit the line stays empty and the country is unchanged.
void WhatsappPhoneField::_applyInitial(const QString& initial)
{
    QString chiffres;
    for (const QChar c : initial)
        if (c >= '0' && c <= '9') chiffres.append(c);
    if (chiffres.isEmpty()) return;
    if (chiffres.startsWith(QLatin1String("00"))) chiffres.remove(0, 2);
    // Holds back the line's signals until the function returns, so setting the text here triggers
    // neither a refresh nor a report; the constructor does both afterwards.
    QSignalBlocker bloque(_champ);
    // A zero still in front after the "00" prefix is gone means a national number: "0812345678" is
    // shown as "812345678" and the default country is kept.
    if (chiffres.startsWith('0')) {
        qsizetype i = 0;
        while (i < chiffres.size() && chiffres.at(i) == '0') ++i;
        _champ->setText(chiffres.mid(i));
        return;
    }
    // The current country is tried before the table, so with a code shared by two countries the
    // caller's default wins and not the first row. "243812345678" under "243" shows "812345678".
    // The number must be longer than the code, or nothing would be left to show.
    if (chiffres.startsWith(_country.indicatif) && chiffres.size() > _country.indicatif.size()) {
        _champ->setText(chiffres.mid(_country.indicatif.size()));
        return;
    }
    // Looks for another country's code, longest first, and changes the country on a match.
    // "33612345678" fails as "3361" and "336", then matches "33": France is selected and the line
    // shows "612345678".
    for (int longueur : {4, 3, 2}) {
        // A code is tried only if at least 6 digits would remain after it, the same minimum that
        // _isValid asks for.
        if (chiffres.size() < longueur + 6) continue;
        const QString code = chiffres.left(longueur);
        for (const auto& c : tableDesPays()) {
            if (c.indicatif == code) {
                _country = c;
                _champ->setText(chiffres.mid(longueur));
                return;
            }
        }
    }
    // No code matched, so the digits go in whole under the country already set.
    _champ->setText(chiffres);
}

QString WhatsappPhoneField::_normalized() const { return normalizeWhatsappNumber(_country.indicatif, _champ->text()); }

// Counts digits of the normalised number: at least 6 after the dial code and at most 15 in total.
// For "243" that means 9 to 15 digits. Only the length is checked, not the numbering rules of the
// country.
bool WhatsappPhoneField::_isValid() const
{
    const QString n = _normalized();
    return !n.isEmpty() && n.size() >= _country.indicatif.size() + 6 && n.size() <= 15;
}

void WhatsappPhoneField::setTexteAide(const QString& texte)
{
    _texteAide = texte;
    actualiser();
}

// Works out the message without showing it. A disabled field has no message, whatever it contains.
// A line of spaces counts as empty, but one holding only marks such as "()" is invalid, as it
// normalises to nothing.
QString WhatsappPhoneField::messageValidation() const
{
    if (!_actif) return {};
    if (_champ->text().trimmed().isEmpty()) return QStringLiteral("Champ obligatoire");
    if (!_isValid()) return QStringLiteral("Numéro invalide");
    return {};
}

QString WhatsappPhoneField::valider()
{
    // Set before the refresh, which shows an error only on a touched field; this way a form that
    // is submitted untouched still displays "Champ obligatoire". The owner's callback is not
    // called.
    _touche = true;
    actualiser();
    return messageValidation();
}

// The typed text stays as it is and is normalised again under the new dial code, so the reported
// number can change without any typing. The field is not marked as touched, so choosing a country
// first does not bring up an error.
void WhatsappPhoneField::choisirPays(const Country& c)
{
    _country = c;
    actualiser();
    _notify();
}

void WhatsappPhoneField::_onNumChanged()
{
    actualiser();
    _notify();
}

// Reports invalid and empty numbers too, so the owner must look at the last argument before using
// the first.
void WhatsappPhoneField::_notify()
{
    // Calling an empty std::function would throw, so an owner may pass no callback.
    if (_onChanged) _onChanged(_normalized(), _country.indicatif, _country.iso, _isValid());
}

// Redraws everything that depends on the country, the text, the help text and the touched mark. It
// keeps no state of its own and sends no report, so it can be called after any change; whoever
// changes one of these must call it.
void WhatsappPhoneField::actualiser()
{
    _boutonPays->setIcon(drapeau(_country.iso));
    _boutonPays->setText(QStringLiteral("+") + _country.indicatif);
    _boutonPays->setToolTip(_country.nom);
    // Tests the raw text, so a line of spaces already counts as typed here and gets the warning
    // icon, even though the validation message calls it empty.
    const bool saisi = !_champ->text().isEmpty();
    const bool valide = _isValid();
    poserIcone(_icone, !saisi ? QString() : valide ? QStringLiteral("check_circle") : QStringLiteral("warning"), 18,
               valide ? QColor(0x2e, 0x7d, 0x32) : QColor(0xef, 0x6c, 0x00));
    // A valid number replaces the owner's help text with the exact digits that will be reported,
    // so the user sees the effect of the dropped zeros and the added code. The help text returns
    // as soon as the number is no longer valid.
    if (saisi && valide) {
        _aide->setText(QStringLiteral("Sera enregistré : ") + _normalized());
        _aide->setStyleSheet(QStringLiteral("color:#2e7d32;"));
    } else {
        _aide->setText(_texteAide);
        // Clears the green left by an earlier valid number.
        _aide->setStyleSheet(QString());
    }
    _aide->setVisible(!_aide->text().isEmpty());
    // Until the first edit or a call to valider the error stays hidden, so a fresh empty form does
    // not open with an error under the field. The icon does not wait for this mark.
    const QString m = _touche ? messageValidation() : QString();
    _erreur->setText(m);
    _erreur->setVisible(!m.isEmpty());
}

// Runs as a coroutine: it builds the sheet, suspends until it closes, and only then applies the
// choice. The click handler drops the returned task; the coroutine carries on without it.
QCoro::Task<> WhatsappPhoneField::_pickCountry()
{
    if (!_actif) co_return;
    // The field may be destroyed while the sheet is open. The guarded pointer becomes null in that
    // case, so after the wait the field must be reached through it and not through this.
    QPointer<WhatsappPhoneField> garde(this);
    auto* feuille = new FeuilleBas(this, 0.85, QStringLiteral("_CountryPickerSheet"));
    auto* l = new QVBoxLayout(feuille->panneau());
    auto* poignee = new QFrame(feuille->panneau());
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* recherche = new QLineEdit(feuille->panneau());
    recherche->setObjectName(QStringLiteral("recherchePays"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher un pays ou un indicatif…"));
    recherche->setAccessibleName(QStringLiteral("Rechercher un pays ou un indicatif…"));
    actionChamp(recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    l->addWidget(recherche);
    auto* liste = new QListWidget(feuille->panneau());
    liste->setObjectName(QStringLiteral("listePays"));
    liste->setAccessibleName(QStringLiteral("Pays"));
    l->addWidget(liste, 1);
    auto* aucun = new QLabel(QStringLiteral("Aucun pays trouvé"), feuille->panneau());
    aucun->setObjectName(QStringLiteral("aucunPays"));
    aucun->setAlignment(Qt::AlignCenter);
    l->addWidget(aucun);

    // Shared by the click handler and this coroutine, so the choice can still be read once the
    // sheet and its connections are gone. It stays empty if the sheet closes without a choice.
    auto choisis = std::make_shared<std::optional<Country>>();
    // Rebuilds the list for each search text. Clearing deletes the old items, which the list
    // widget owns. When nothing matches, the "Aucun pays trouvé" label takes the place of the
    // list.
    auto remplir = [liste, aucun](const QString& texte) {
        liste->clear();
        const auto pays = filtrerPays(texte);
        for (const auto& c : pays) {
            auto* item = new QListWidgetItem(drapeau(c.iso), c.nom + QStringLiteral("   +") + c.indicatif, liste);
            // The three country fields are copied into the item because the filtered list ends
            // with this call. The roles hold ISO code, dial code and name in that order, and the
            // click handler must read them back from the same ones.
            item->setData(Qt::UserRole, c.iso);
            item->setData(Qt::UserRole + 1, c.indicatif);
            item->setData(Qt::UserRole + 2, c.nom);
        }
        aucun->setVisible(pays.isEmpty());
        liste->setVisible(!pays.isEmpty());
    };
    // Fills the list once by hand, as textChanged does not fire before the user types; the empty
    // text gives all the countries.
    remplir({});
    connect(recherche, &QLineEdit::textChanged, liste, remplir);
    connect(liste, &QListWidget::itemClicked, feuille, [feuille, choisis](QListWidgetItem* item) {
        *choisis = Country{item->data(Qt::UserRole + 2).toString(), item->data(Qt::UserRole).toString(),
                           item->data(Qt::UserRole + 1).toString()};
        feuille->fermer();
    });
    // Activation, for example with the Enter key, is passed on as a click so that the keyboard and
    // the mouse end in the same handler.
    connect(liste, &QListWidget::itemActivated, feuille, [liste](QListWidgetItem* item) { emit liste->itemClicked(item); });
    feuille->ouvrir();
    recherche->setFocus();
    co_await FeuilleBas::attendreFermeture(feuille);
    // The first star reaches the optional, the second the country in it. If the field is gone or
    // nothing was chosen, country and number stay as they were and no report is sent.
    if (garde && *choisis) garde->choisirPays(**choisis);
}
}
