#!/usr/bin/perl
# soaplite_client.pl WSDL_URL: reads the calculator's WSDL from the URL (as
# SOAP::Lite's SOAP::Schema does), then calls add(2, 40) and div(1, 0) and
# prints "add 42 MS CONNECTION" and "div fault TEXT MS CONNECTION", MS being
# the milliseconds the call took and CONNECTION the Connection field of the
# answer. Then it sends texts as a peer may: add with white space around its
# numbers ("padded RESULT"), add with "12abc" ("invalid fault CODE TEXT"),
# and half (not in the WSDL, at add's address) with " INF " and "-INF"
# ("half RESULT" each). Run with Debian's perl and libsoap-lite-perl.
use strict;
use warnings;
use SOAP::Lite;
use Time::HiRes qw(time);

my ($wsdl) = @ARGV;
die "usage: $0 WSDL_URL\n" unless $wsdl;
my $services = SOAP::Schema->schema_url($wsdl)->parse->services;

sub call {
    my ($op, %args) = @_;
    my $described = $op eq 'half' ? 'add' : $op;
    my ($info) = grep { $_ } map { $services->{$_}{$described} } sort keys %$services;
    die "operation $op not in $wsdl\n" unless $info;
    my $action = $info->{soapaction} ? $info->{soapaction}->value : '';
    my $client = SOAP::Lite->new;
    $client->proxy($info->{endpoint}->value, timeout => 10)->ns($info->{namespace})
        ->on_action(sub { qq{"$action"} })->on_fault(sub { return $_[1] });
    my $started = time;
    my $som = $client->call($op => map { SOAP::Data->name($_ => $args{$_}) } sort keys %args);
    my $ms = int((time - $started) * 1000);
    die "$op: no answer\n" unless ref $som;
    my $connection = $client->transport->http_response->header('Connection') || '-';
    return ($som, "$ms $connection");
}

$| = 1;
my ($sum, $sumMs) = call('add', a => 2, b => 40);
die "add: fault " . $sum->faultstring . "\n" if $sum->fault;
print "add ", $sum->result, " $sumMs\n";
my ($quotient, $quotientMs) = call('div', a => 1, b => 0);
print $quotient->fault ? "div fault " . $quotient->faultstring : "div " . $quotient->result, " $quotientMs\n";
my ($padded) = call('add', a => " 2\n", b => "\t40 ");
print $padded->fault ? "padded fault " . $padded->faultstring : "padded " . $padded->result, "\n";
my ($invalid) = call('add', a => "12abc", b => "1");
print $invalid->fault ? "invalid fault " . $invalid->faultcode . " " . $invalid->faultstring
                      : "invalid " . $invalid->result, "\n";
for my $x (" INF ", "-INF") {
    my ($half) = call('half', x => $x);
    print $half->fault ? "half fault " . $half->faultstring : "half " . $half->result, "\n";
}
