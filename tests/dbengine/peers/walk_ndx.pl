#!/usr/bin/perl
# Walks an NDX index with the Perl module XBase::Index and prints one line per entry:
# the record number and the key in hex.
use strict;
use warnings;
use XBase::Index;

my $index = XBase::Index->new($ARGV[0]) or die XBase::Index->errstr;
$index->prepare_select;
while (my ($key, $recno) = $index->fetch) {
    printf "%d %s\n", $recno, unpack("H*", $key);
}
