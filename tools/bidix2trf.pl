#!/usr/bin/perl
# bidix2trf.pl: turns a bilingual dictionary, dumped from its compiled
# transducer with lt-print, into a lexicon of lexical entries in the rule
# syntax of the transfer engine.
#
#   lt-print eng-spa.autobil.bin | bidix2trf.pl --tags TABLE [--out FILE] [DUMP]
#
# Every path from the start state to a final state of the first transducer of
# the dump is one dictionary pair, such as house<n> : casa<n><f>. The first tag
# of each side gives the category through the tag table (the line "n pos N");
# the other tags that the table knows become equations of the entry: parse
# equations on the source side (((x0 case) = subj) for a subject pronoun) and
# transfer equations on the target side (((y0 gen) = f) for casa). A noun's
# target gender is also written on the source side as the feature tgen, so
# that a noun phrase knows it before its determiner and adjectives are
# generated. Tags the table does not know are left out.
#
# Pairs are written in the order of the dump, once per distinct entry; pairs
# the engine cannot use are skipped and counted:
# a category the table does not know, source and target categories that
# differ, a lemma with an invariable part (#) or a target of several words
# (a generation server inflects one word per entry), empty lemmas, and
# numbers, times and names that translate as themselves.
# The counts go to the error stream. The lexicon is written beside FILE and
# renamed into place, so FILE is never left half written.
use strict;
use warnings;

binmode STDOUT, ':raw';
binmode STDERR, ':raw';

my ($tagsfile, $outfile, $dumpfile);
while (@ARGV) {
  my $a = shift @ARGV;
  if ($a eq '--tags') { $tagsfile = shift @ARGV; }
  elsif ($a eq '--out') { $outfile = shift @ARGV; }
  elsif ($a eq '-h' || $a eq '--help') { usage(0); }
  elsif ($a =~ /^-/ && $a ne '-') { print STDERR "bidix2trf: unknown option $a\n"; usage(2); }
  elsif (!defined $dumpfile) { $dumpfile = $a; }
  else { print STDERR "bidix2trf: more than one dump given\n"; usage(2); }
}
defined $tagsfile or do { print STDERR "bidix2trf: no tag table given (--tags)\n"; usage(2); };

sub usage {
  my $st = shift;
  print STDERR "usage: bidix2trf.pl --tags TABLE [--out FILE] [DUMP]\n";
  exit $st;
}

# --- The tag table: TAG FEATURE VALUE; ORDER and DEFAULT lines ignored here. ---
my %tagfeats;    # tag -> [[feature, value], ...]
{
  open(my $t, '<:raw', $tagsfile) or die "bidix2trf: cannot open tag table $tagsfile: $!\n";
  while (my $line = <$t>) {
    $line =~ s/#.*//;
    my @f = split ' ', $line;
    next unless @f;
    next if $f[0] eq 'ORDER' || $f[0] eq 'DEFAULT';
    if (@f != 3) {
      print STDERR "bidix2trf: $tagsfile:$.: expected TAG FEATURE VALUE\n";
      next;
    }
    push @{$tagfeats{$f[0]}}, [lc $f[1], $f[2]];
  }
  close $t;
}

sub category_of {
  my $tag = shift;
  for my $fv (@{$tagfeats{$tag} || []}) { return $fv->[1] if $fv->[0] eq 'pos'; }
  return undef;
}

# --- The dump: "FROM TO IN OUT WEIGHT" arcs and "STATE WEIGHT" finals. ---
my (@arcs, %final);
{
  my $in;
  if (defined $dumpfile && $dumpfile ne '-') {
    open($in, '<:raw', $dumpfile) or die "bidix2trf: cannot open dump $dumpfile: $!\n";
  } else {
    $in = \*STDIN;
    binmode $in, ':raw';
  }
  my $lines = 0;
  while (my $line = <$in>) {
    chomp $line;
    $line =~ s/\r$//;
    last if $line eq '--';    # only the first transducer holds the dictionary
    my @f = split /\t/, $line, -1;
    if (@f >= 4) {
      my ($from, $to, $i, $o) = @f;
      if ($from !~ /^\d+$/ || $to !~ /^\d+$/) { print STDERR "bidix2trf: line $.: bad arc\n"; next; }
      push @{$arcs[$from]}, [$to, sym($i), sym($o)];
    } elsif (@f >= 1 && $f[0] =~ /^\d+$/) {
      $final{$f[0]} = 1;
    } elsif ($line ne '') {
      print STDERR "bidix2trf: line $.: not an arc or final state\n";
    }
    $lines++;
  }
  die "bidix2trf: the dump holds no transducer\n" unless $lines;
}

sub sym {
  my $s = shift;
  return '' if $s eq "\xCE\xB5" || $s eq '@0@' || $s eq '@_EPSILON_SYMBOL_@';
  return ' ' if $s eq '@_SPACE_@';
  return "\t" if $s eq '@_TAB_@';
  return $s;
}

# --- Walk every path once; a state already on the path is not entered again,
# so loops in the dump cannot make the walk endless. ---
my @pairs;
{
  my @stack = ([0, 0, '', '']);
  my %onpath = (0 => 1);
  while (@stack) {
    my $top = $stack[-1];
    my ($state, $next, $l, $r) = @$top;
    if ($next == 0 && $final{$state}) { push @pairs, [$l, $r]; }
    my $out = $arcs[$state] || [];
    if ($next >= @$out) {
      delete $onpath{$state};
      pop @stack;
      next;
    }
    $top->[1]++;
    my ($to, $i, $o) = @{$out->[$next]};
    next if $onpath{$to};
    $onpath{$to} = 1;
    push @stack, [$to, 0, $l . $i, $r . $o];
  }
}

# --- Turn pairs into entries. ---
my %count = (paths => scalar(@pairs));
my %seen;
my %percat;
my %nextid;
my $text = '';

sub split_side {
  my $s = shift;
  my ($lemma, $tags) = $s =~ /^([^<]*)((?:<[^>]+>)*)$/ or return;
  my @tags = $tags =~ /<([^>]+)>/g;
  return ($lemma, \@tags);
}

sub quote {
  my $w = shift;
  $w =~ s/(["\\])/\\$1/g;
  return "\"$w\"";
}

# Equations giving the features of a register, the first value of each feature
# only. A value that stands for both genders or both numbers (mf, sp) is an
# invariable form: it overwrites what agreement asks instead of unifying.
sub equations {
  my ($reg, @feats) = @_;
  my ($text, %done) = ('');
  for my $fv (@feats) {
    next if $done{$fv->[0]}++;
    my $op = ($fv->[1] eq 'mf' || $fv->[1] eq 'sp') && $reg eq 'y0' ? '<=' : '=';
    $text .= "(($reg $fv->[0]) $op $fv->[1])\n";
  }
  return $text;
}

sub feats_of {
  my $tags = shift;
  my @eq;
  for my $tag (@$tags) {
    for my $fv (@{$tagfeats{$tag} || []}) {
      next if $fv->[0] eq 'pos';
      push @eq, [$fv->[0], $fv->[1]];
    }
  }
  return @eq;
}

for my $p (@pairs) {
  my ($sl, $st) = split_side($p->[0]);
  my ($tl, $tt) = split_side($p->[1]);
  if (!defined $sl || !defined $tl || !@$st || !@$tt) { $count{'no tags'}++; next; }
  if ($sl eq '' || $tl eq '') { $count{'empty lemma'}++; next; }
  if (index($sl, '#') >= 0 || index($tl, '#') >= 0) { $count{'invariable part'}++; next; }
  if ($tl =~ /\s/) { $count{'multiword target'}++; next; }
  my $cat = category_of($st->[0]);
  my $tcat = category_of($tt->[0]);
  if (!defined $cat || !defined $tcat) { $count{'category not in table'}++; next; }
  if ($cat ne $tcat) { $count{'categories differ'}++; next; }
  # Numbers, times and the like copy themselves; unknown words do that already.
  if ($sl =~ /\d/ && $sl eq $tl) { $count{"copies a number"}++; next; }
  # So do names that stay as they are: an entry would only have the generator
  # inflect a name it may not know.
  if ($sl eq $tl && grep { $_->[0] eq 'ntype' && $_->[1] eq 'proper' } feats_of($st)) {
    $count{"name kept as it is"}++;
    next;
  }

  my @src = split ' ', $sl;
  my @sfeats = feats_of($st);
  my @tfeats = feats_of($tt);
  my %tf;
  for my $fv (@tfeats) { $tf{$fv->[0]} //= $fv->[1]; }
  my $entry = "$cat\::$cat |: [" . join(' ', map { quote($_) } @src) . '] -> ['
    . quote($tl) . "]\n(\n(x1::y1)\n((x0 form) = " . quote($sl) . ")\n";
  # An analysis of another category does not make a word of this one.
  $entry .= "((x0 pos) = $cat)\n";
  $entry .= equations('x0', @sfeats);
  # A translation of either gender, or of none, is taken as masculine.
  if ($cat eq 'N' && defined $tf{gen}) {
    $entry .= '((x0 tgen) = ' . ($tf{gen} eq 'f' ? 'f' : 'm') . ")\n";
  }
  $entry .= "((y0 form) = " . quote($tl) . ")\n";
  $entry .= equations('y0', @tfeats);
  $entry .= ")\n\n";
  # Pairs that differ only in tags the table does not know give one entry.
  if ($seen{$entry}++) { $count{duplicate}++; next; }
  my $id = ++$nextid{$cat};
  $percat{$cat}++;
  $text .= "{$cat,$id}\n" . $entry;
  $count{entries}++;
}

if (defined $outfile) {
  my $tmp = "$outfile.tmp$$";
  open(my $o, '>:raw', $tmp) or die "bidix2trf: cannot write $tmp: $!\n";
  print $o $text;
  close($o) or do { unlink $tmp; die "bidix2trf: cannot write $tmp: $!\n"; };
  rename($tmp, $outfile) or do { unlink $tmp; die "bidix2trf: cannot rename $tmp to $outfile: $!\n"; };
} else {
  print $text;
}

$count{entries} //= 0;
print STDERR "bidix2trf: $count{paths} dictionary pairs read, $count{entries} entries written\n";
print STDERR "bidix2trf: entries by category:"
  . join('', map { " $_ $percat{$_}" } sort keys %percat) . "\n";
my @skips = grep { !/^(paths|entries)$/ } sort keys %count;
print STDERR "bidix2trf: skipped:" . (@skips ? join(',', map { " $count{$_} $_" } @skips) : ' none') . "\n";
exit 0;
