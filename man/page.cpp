#include "man/page.hpp"

#include "man/roff.hpp"

namespace orsolan::man {
namespace {

constexpr const char* kName = R"roff(.SH NAME
orsolan\-cli \- make wallet seeds and derive validator account keys
)roff";

constexpr const char* kHelpSynopsis = R"roff(.SY orsolan\-cli
.B help
.RI [ command " ...]"
.YS
.SY orsolan\-cli
.RI [ command " ...]"
.B \-\-help
.YS
.SY orsolan\-cli
.B \-\-version
.YS
)roff";

constexpr const char* kDescription = R"roff(.B orsolan\-cli
makes 32-byte wallet seeds, shows a seed as 64 hexadecimal digits or as its
BIP-39 mnemonic of 24 English words, and derives the BLS12-381 secret key of
an account from a seed and an account index by EIP-2333, along the path
m/12381/3600/0/0/\fIindex\fR.
The key is written as 64 lower-case hexadecimal digits.
.B portfolio account pubkey
writes an account's public key instead, the BLS12-381 G1 point of that secret
key in the 48-byte compressed form Ethereum uses, as 96 lower-case
hexadecimal digits.
With
.BI \-\-count " COUNT"
both write the keys of that many accounts from the index on, one line per
account in index order, each as soon as it is ready; a count below 1 or a last
index above 2147483647 is refused before anything is read or derived.
The accounts of a range are derived on every CPU the process may use.
.PP
Each invocation runs one command.
A seed on the command line is hexadecimal, in either case; an account needs a
seed of at least 16 bytes.
Integer values take an optional sign, the prefixes 0x, 0o and 0b (in either
case), a leading 0 for octal, and underscores between digits or after a
prefix.
.PP
The seed value
.B \-
.RB ( "\-\-seed \-" )
reads the seed from standard input instead, for
.BR "portfolio account create" ,
.B portfolio account pubkey
and
.BR "portfolio seed generate \-\-mnemonic" :
one line, up to its line break (a carriage return just before it is dropped)
or the end of input, of at most 131072 bytes, taken as if it had been given on
the command line.
Only further line breaks may follow it: a second line, such as the rest of a
wrapped seed, is an error.
When standard input is a terminal, the program writes the prompt
.RB \(lq "Seed: " \(rq
to the controlling terminal,
.IR /dev/tty ,
and reads the seed from there without echoing it, whatever mode the terminal
was in; the terminal is restored afterwards, and what was typed and not read
is discarded, also when a signal ends the program.
After a stop (Ctrl-Z), what was typed is dropped and the prompt starts again.
No input at all, more than one line, a line of more than 131072 bytes, or
standard input that cannot be read is an error; an empty line is an empty seed, which has no
account and no mnemonic, and never a request for a new seed.
Without
.BR \-\-mnemonic ,
.B portfolio seed generate \-\-seed \-
prints
.B \-
as it prints any other seed text.
.PP
.B portfolio seed recover
reads a mnemonic from standard input, by the same one-line rules (at a
terminal after the prompt
.RB \(lq "Mnemonic: " \(rq,
without echo), and prints its seed as
.B portfolio seed generate
prints one: it undoes
.BR "portfolio seed generate \-\-mnemonic" .
Words are read as typed: in any case, with any white space between them, and
in Unicode compatibility form (NFKD).
A word not in the list is an error that gives its position and, when one list
word begins with the same four letters, that word; so are a count of words
other than 12, 15, 18, 21 or 24 and a wrong checksum.
.PP
There are two kinds of words, and nothing in the words tells them apart.
Words that
.B portfolio seed generate \-\-mnemonic
wrote are a seed of this tool: recover the seed with
.BR "portfolio seed recover" ,
then give it with
.BR \-\-seed .
Words made by another validator tool, or meant for one, are a standard
wallet: give them to
.BR "portfolio account create" ,
.B portfolio account pubkey
or
.B portfolio keystore create
with
.B \-\-words \-
(the words on standard input, as for
.BR "seed recover" ),
and its BIP-39 passphrase, if it has one, with
.B \-\-passphrase\-file
.IR file ,
the first line of that file.
The key is then that of m/12381/3600/\fIindex\fR/0/0 of the words' BIP-39 seed
by the current EIP-2333, as the field's other tools derive it.
Keystores made from words carry that path, in their JSON and in their file
names
.RI (keystore\-m_12381_3600_ index _0_0.json).
Exactly one of
.B \-\-seed
and
.B \-\-words
is given.
.B portfolio keystore create
encrypts the secret keys of accounts
.I index
to
.IR index + count \-1
into EIP-2335 keystores (version 4): scrypt (n 262144, r 8, p 1) or, with
.BR "\-\-kdf pbkdf2" ,
PBKDF2-HMAC-SHA256 (c 262144), each keystore with its own random salt, IV and
UUID, AES-128-CTR and a SHA-256 checksum.
Without
.B \-\-out\-dir
the one keystore is written to standard output as JSON.
With
.BI \-\-out\-dir " DIR"
each goes to
.IR DIR /keystore\-m_12381_3600_0_0_ index .json,
and standard output gets one line per file in index order: the public key (96
hexadecimal digits), a space and the file's path.
The folder is made with mode 0700 if it is missing; every name is checked
first, and one that exists is an error; each file is created exclusively with
mode 0600 under a temporary name, synced, and given its name without replacing
anything, so it is complete or absent; no symbolic link is followed, neither
at a name nor at the folder.
The key derivations run on all usable CPUs, as many at once as fit in half of
the available memory (256 MiB per scrypt); with more than one keystore and
standard error a terminal, a progress line is shown there.
.PP
The password is never a flag's value:
.BI \-\-password\-file " FILE"
takes the first line of the file (by the rules of
.BR "\-\-seed \-" ;
.B \-
is standard input, which the seed cannot also be read from), and without it
the password is typed at the controlling terminal with echo off, after the
prompts
.RB \(lq "Password: " \(rq
and, for
.BR create ,
.RB \(lq "Repeat password: " \(rq;
two that differ write nothing.
With neither a file nor a terminal, the command fails before it reads
anything.
The password is normalised as EIP-2335 says (NFKD, then the control codes
U+0000 to U+001F, U+007F and U+0080 to U+009F removed); text that is not
valid UTF-8 is refused, and
.B create
refuses fewer than 8 characters.
.PP
.B portfolio keystore verify
decrypts each file given, checks the checksum (in constant time), that the
secret key is not zero and below the group order, and that its public key is
the file's
.BR pubkey ,
and writes the same line as
.B create
for each file verified.
A file fails with its name and the reason; all are reported together, and the
status is 1 if any failed.
Files are read up to 65536 bytes and parsed strictly; KDF parameters beyond
the bounds are refused before any work: dklen 32, scrypt n a power of two, r
at most 32, p at most 16 and at most 1 GiB of memory, PBKDF2 c at most
4194304.
.PP
.BI \-\-output " FILE"
on
.B portfolio seed generate
and
.B portfolio account create
writes the result to a new file instead of standard output, with the care
of a keystore file: mode 0600 whatever the umask, never replacing anything,
complete or absent.
.PP
A result is one line on standard output.
On an error,
.B orsolan\-cli
writes
.RI \(lqError:\~ text \(rq
and the usage of the command (or a hint to run
.BR "orsolan\-cli \-\-help" )
to standard error, and the error text alone on standard output.
.PP
Every command takes
.B \-h
or
.BR \-\-help ,
and
.B orsolan\-cli help
.I command ...
shows the same help.
.B orsolan\-cli \-\-version
(or
.BR \-v )
writes
.RI \(lqorsolan\-cli\~version\~ version \(rq.
The tool reads no files but a password file, a passphrase file
.RB ( \-\-passphrase\-file )
and the keystores given to
.B keystore verify
(and standard input for
.BR "\-\-seed \-" ,
.B "\-\-words \-"
and
.BR "seed recover" ),
writes none but keystores and the file of
.BR \-\-output ,
keeps no state between runs and uses no network: the mnemonic is the seed in
words, and any account key can be derived again from the seed and the index.
It has no environment variables of its own.
The libraries it is built on read some of theirs as the process starts: the C
library its tuning variable GLIBC_TUNABLES and variables of its loader such as
LD_LIBRARY_PATH (a dynamically linked build also honours LD_PRELOAD, which
loads other code into the process), and OpenSSL its CPU feature mask
OPENSSL_ia32cap, which selects the machine instructions it uses but not its
results.
)roff";

constexpr const char* kAfterCommands = R"roff(.SH EXIT STATUS
.TP
.B 0
The command succeeded, or help was shown.
.TP
.B 1
Any error: an unknown command or flag, a missing required flag, a value that
cannot be used (a seed that is not hexadecimal or is too short, an index that
is not an integer or is out of range), a seed that cannot be read from
standard input, a password that cannot be read or is refused, a keystore
that fails verification, a file that cannot be written, a standard output that could not be
written (a full disk, a closed stream or pipe), reported on standard error as
.RI \(lqError:\~write\~error:\~ reason \(rq
after anything else the command wrote there, a lack of memory
.RB ( "Error: out of memory" ),
or a failure to set up the BLS library
at start-up, which is reported on standard error as a line stamped with the
local date and time.
.SH ENVIRONMENT
.B orsolan\-cli
has no environment variables of its own. As the process starts, the libraries
it is built on read these:
.TP
.B GLIBC_TUNABLES
the C library's tuning of its allocator and other parts;
.TP
.BR LD_LIBRARY_PATH ", " LD_PRELOAD
the loader's search path and extra libraries, in a dynamically linked build
(LD_PRELOAD loads other code into the process);
.TP
.B OPENSSL_ia32cap
OpenSSL's CPU feature mask, which selects the machine instructions it uses but
not its results.
.PP
OpenSSL's configuration file is never read, so
.B OPENSSL_CONF
has no effect.
.SH COMPATIBILITY
Keys made with
.B orsolan\-cli
can always be made again with it from the same seed and index.
Other validator tools will, as a rule,
.I not
reproduce them, for three reasons:
.IP 1. 4
.B Derivation revision.
The secret-key step (HKDF_mod_r) is the EIP-2333 draft as published before
its September 2020 revision: the salt BLS\-SIG\-KEYGEN\-SALT\- is used once and
unhashed, nothing is appended to the input key material, the key info is
empty, and a zero result is not retried.
Tools that follow the current revision of EIP-2333 derive different keys from
the same seed.
This form is kept on purpose: accounts already made with this tool must stay
re-derivable.
.IP 2. 4
.B Path.
The index is the last component, m/12381/3600/0/0/\fIindex\fR, not the
m/12381/3600/\fIindex\fR/0/0 of EIP-2334 that most validator tools use for
signing keys.
.IP 3. 4
.B Seed.
The seed is the raw entropy that the mnemonic encodes.
There is no BIP-39 PBKDF2 step (and so no pass phrase) between the 24 words
and the seed, so a tool that turns the words into a 64-byte BIP-39 seed starts
from different bytes.
.PP
To recover an account, keep the seed (or its mnemonic, which is the same 32
bytes in words) and the index, and use this tool.
.PP
A standard wallet
.RB ( "\-\-words \-" )
has none of these differences: its keys are those of the other tools from the
same words, passphrase and index.
.SH SECURITY
A seed is the secret from which every account key follows, and the command
line is not a private place:
.IP \(bu 2
While a process runs, its arguments can be read by every local user, with
.BR ps (1)
or from
.RI /proc/ pid /cmdline .
.IP \(bu 2
An interactive shell keeps the command lines typed into it in its history,
and usually writes that history to a file in the home directory.
.PP
So give the seed on standard input with
.BR "\-\-seed \-" :
from a file that only you can read, as in
.BR "\-\-seed \- <seed.hex" ,
or typed at the prompt, where it is not echoed.
Then it is in no process's arguments and in no history.
A seed given as
.B \-\-seed
.BR \(dq$(cat\~seed.hex)\(dq
keeps it out of the history only: the shell puts the seed itself into the
arguments.
.PP
An empty value is no seed:
.B \-\-seed \(dq\(dq
or
.B \-\-seed \(dq$SEED\(dq
with SEED unset or empty makes
.B portfolio seed generate
print a new random seed, or with
.B \-\-mnemonic
the words of a new random seed, not of yours, while
.B portfolio account create
fails with a seed that is too short.
With
.BR "\-\-seed \-" ,
empty input is an error and an empty line an empty seed: neither ever makes a
new one.
.PP
What
.B orsolan\-cli
does about a seed on the command line and in its memory:
.IP \(bu 2
As soon as it has taken its own copy of the arguments, before it parses them,
it overwrites the value of each
.B \-\-seed
in its argument memory with x characters, so that from then on
.BR ps (1)
and
.RI /proc/ pid /cmdline
show x's in its place.
The value can be read only in the short time between the start of the process
and that moment.
.IP \(bu 2
At start-up it turns core dumps off (a core size limit of zero, and the
process marked as not dumpable), so that a crash cannot write a seed or key
to disk; a process that is not dumpable also cannot be attached to by a
debugger running as the same user.
.IP \(bu 2
It keeps seeds, keys and mnemonics in memory that is wiped when it is no
longer needed, and never puts a secret into an error message.
.IP \(bu 2
The shell completion scripts it comes with offer nothing for a flag's value,
and never pass a seed typed on the line to the program.
.PP
What it cannot do is keep a seed given on the command line out of the
shell's history, nor hide it in the moment before it is overwritten; with
.B \-\-seed \-
there is nothing of it to hide.
If a seed must go on the command line, leave the line out of the history (in
bash with HISTCONTROL=ignorespace, in zsh with setopt HIST_IGNORE_SPACE, and
in fish always, by starting the line with a space).
Results are secrets too: a mnemonic or a key written to a terminal stays in
its scroll-back, and one redirected to a file is as safe as that file;
.B \-\-output
makes a file only you can read, whatever the umask.
.SH EXAMPLES
Keystores of accounts 0 to 63 under the password in the first line of
pw.txt, then their check:
.PP
.EX
orsolan\-cli portfolio keystore create \-\-seed \- \-\-index 0 \-\-count 64 \e
  \-\-out\-dir keys \-\-password\-file pw.txt <seed.hex
orsolan\-cli portfolio keystore verify \-\-password\-file pw.txt keys/*.json
.EE
.PP
A new seed in a file that only you can read (umask 077 before the file is
made), and its mnemonic:
.PP
.EX
(umask 077 && orsolan\-cli portfolio seed generate >seed.hex)
orsolan\-cli portfolio seed generate \-\-mnemonic \-\-seed \- <seed.hex
.EE
.PP
The secret key of account 0, into a file of its own:
.PP
.EX
(umask 077 &&
  orsolan\-cli portfolio account create \-\-seed \- \-\-index 0 <seed.hex >key0.hex)
.EE
.PP
The seed of a mnemonic written down from
.BR "seed generate \-\-mnemonic" ,
typed at the prompt:
.PP
.EX
(umask 077 && orsolan\-cli portfolio seed recover >seed.hex)
.EE
.PP
The signing key of validator 0 of another tool's mnemonic, typed at the
prompt, with its passphrase in a file:
.PP
.EX
orsolan\-cli portfolio account create \-\-words \- \-\-passphrase\-file pass.txt \-\-index 0
.EE
.PP
The secret key of account 1 from a seed typed at the prompt, which is not
echoed:
.PP
.EX
orsolan\-cli portfolio account create \-\-seed \- \-\-index 1
.EE
.PP
The public keys of accounts 0 to 9, one per line:
.PP
.EX
orsolan\-cli portfolio account pubkey \-\-seed \- \-\-index 0 \-\-count 10 <seed.hex
.EE
)roff";

// Last, as is usual.
constexpr const char* kSeeAlso = R"roff(.SH SEE ALSO
.BR ps (1),
.BR proc (5)
(what other users see of a command line),
.BR getrandom (2)
(where new seeds come from),
.BR umask (1p).
)roff";

}  // namespace

std::string OrsolanCliPage(lib::command::Command& root, const PageInfo& info) {
  std::string page;
  page.append(".\\\" The manual page of orsolan-cli, generated from its command tree.\n");
  page.append(".TH ORSOLAN\\-CLI 1 ").append(info.date).append(" \"orsolan\\-cli ");
  page.append(Escape(info.version)).append("\" \"User Commands\"\n");
  // No hyphenation and a ragged right margin: command names, flags and paths
  // stay whole. The man macros turn hyphenation back on at every paragraph
  // to the mode in register HY, so that is set to none as well as .nh.
  page.append(".nh\n.nr HY 0\n.ad l\n");
  page.append(kName);
  page.append(".SH SYNOPSIS\n").append(Synopsis(root)).append(kHelpSynopsis);
  page.append(".SH DESCRIPTION\n").append(Paragraphs(root.Long())).append(".PP\n").append(kDescription);
  page.append(".SH COMMANDS\n").append(CommandsSection(root));
  page.append(kAfterCommands);
  page.append(kSeeAlso);
  return page;
}

}  // namespace orsolan::man
