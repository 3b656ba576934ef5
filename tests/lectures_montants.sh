#!/bin/sh
# Refuses a typed field read as a number any other way than through the one reader of typed
# amounts (nombres::lireSaisie): QString::toDouble and the lenient readers of stored values take
# « inf », « nan », exponents or anything at all, and turn a typing slip into a sum of money.
# A statement that reads a field's text (text(), currentText(), displayText(), toPlainText())
# and converts it with toDouble, toFloat or a lenient reader is refused, and so is a conversion
# of a variable that a statement of the same function filled from a field's text.
# Comments are skipped. Run from the source tree's root; prints each offending statement.
# Usage: lectures_montants.sh [folder...] (default: app)
[ "$#" -gt 0 ] || set -- app
find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) ! -path 'app/services/nombres.cpp' -print |
  sort | xargs perl -e '
    my $champ = qr{\b(?:text|currentText|displayText|toPlainText|selectedText)\s*\(\s*\)};
    my $conversion = qr{(?:\.to(?:Double|Float)\s*\(|\b(?:lireMontant|lireDecimal|lireNombreStrict|lireNombre|lireTaux|_toDouble|_d|strtod|atof|stod)\s*\()};
    my $fautes = 0;
    for my $f (@ARGV) {
        open(my $h, "<", $f) or die "$f: $!\n";
        my ($bloc, $instr, $debut) = (0, "", 0);
        my %lus;
        while (my $l = <$h>) {
            my $code = "";
            pos($l) = 0;
            while (pos($l) < length($l)) {
                if ($bloc) {
                    if ($l =~ m{\G.*?\*/}gcs) { $bloc = 0 } else { last }
                } elsif ($l =~ m{\G("(?:\\.|[^"\\])*"?)}gc) { $code .= "\"\"" }
                elsif ($l =~ m{\G//}gc) { last }
                elsif ($l =~ m{\G/\*}gc) { $bloc = 1 }
                elsif ($l =~ m{\G([^"/]+|/)}gc) { $code .= $1 }
            }
            $debut = $. if $instr eq "";
            $instr .= $code;
            # A statement ends at a semicolon or a brace: look at each piece whole.
            while ($instr =~ s{^([^;{}]*[;{}])}{}) {
                my $s = $1;
                my $faute = $s =~ $champ && $s =~ $conversion;
                if (!$faute && $s =~ $conversion) {
                    for my $v (keys %lus) { if ($s =~ /\b\Q$v\E\b/) { $faute = 1; last } }
                }
                if ($faute) { $s =~ s/\s+/ /g; print "$f:$debut: $s\n"; $fautes++ }
                # A variable declared from the text of a field, or given it.
                elsif ($s =~ /\b(?:QString|auto)\s*&?\s+(\w+)\s*(?:=(?!=)|\(|\{)[^;]*$champ/ || $s =~ /^\s*(\w+)\s*=(?!=)[^;]*$champ/) { $lus{$1} = 1 }
                $debut = $.;
            }
            $instr = "" if $instr =~ /^\s*$/;
            # A function ends at a closing brace in the first column: its variables go with it.
            %lus = () if $l =~ /^\}/;
        }
        close $h;
    }
    if ($fautes) {
        print STDERR "$fautes saisie(s) lue(s) hors du lecteur des montants saisis : passez par nombres::lireSaisie\n";
        exit 1;
    }
'
