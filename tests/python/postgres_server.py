"""A PostgreSQL of the tests' own: in a folder of its own, on a free port of the loopback, ended by its number."""

from __future__ import annotations

import contextlib
import os
import pwd
import secrets
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from pathlib import Path

import psycopg

PROGRAMS = Path("/usr/lib/postgresql/15/bin")
SCHEMA = Path(__file__).parents[2] / "python/zomu_gallery/database.sql"


class PostgresServer:
    """Runs as `postgres` if the tests run as root, since it refuses to be root."""

    def __init__(self) -> None:
        self._user = ["setpriv", "--reuid=postgres", "--regid=postgres", "--clear-groups"] if os.getuid() == 0 else []
        self.folder = Path(tempfile.mkdtemp(prefix="zomu-postgres-"))
        self.password = secrets.token_hex(16)
        password_file = self.folder / "password"
        password_file.write_text(self.password)
        if self._user:
            account = pwd.getpwnam("postgres")
            for path in (self.folder, password_file):
                os.chown(path, account.pw_uid, account.pw_gid)
        self.data = self.folder / "data"
        self._run("initdb", "-D", self.data, "-U", "owner", "-A", "scram-sha-256", f"--pwfile={password_file}", "-E", "UTF8")
        password_file.unlink()
        with socket.socket() as free:
            free.bind(("127.0.0.1", 0))
            self.port = free.getsockname()[1]
        self.start()

    def start(self) -> None:
        settings = ["listen_addresses=127.0.0.1", f"unix_socket_directories={self.folder}", "wal_recycle=off"]
        words = [str(PROGRAMS / "postgres"), "-D", str(self.data), "-p", str(self.port)]
        for setting in settings:
            words += ["-c", setting]
        # A new postgres waits until the processes of a killed one are gone.
        for _ in range(600):
            with open(self.folder / "log", "ab") as log:
                self.process = subprocess.Popen([*self._user, *words], stdout=log, stderr=log, cwd="/")
            while self.process.poll() is None:
                try:
                    self.connect().close()
                    return
                except psycopg.OperationalError:
                    time.sleep(0.1)
            time.sleep(0.1)
        raise AssertionError((self.folder / "log").read_text())

    def address(self, user: str = "owner") -> str:
        return f"postgresql://{user}:{self.password}@127.0.0.1:{self.port}/postgres"

    def connect(self, user: str = "owner") -> psycopg.Connection:
        return psycopg.connect(self.address(user), autocommit=True, connect_timeout=60)

    def execute(self, *statements: str) -> list[tuple[object, ...]]:
        with self.connect() as connection:
            for statement in statements:
                cursor = connection.execute(statement)
            return cursor.fetchall() if cursor.description else []

    def add_tenant(self, name: str) -> str:
        """A tenant's address."""
        self.execute(f"CREATE ROLE {name} LOGIN PASSWORD '{self.password}' IN ROLE zomu_tenant")
        return self.address(name)

    def install(self) -> None:
        self.execute(SCHEMA.read_text())

    def kill(self) -> None:
        """As a crash of the machine: the server and all of its processes, without a word."""
        number = self.process.pid
        children = Path(f"/proc/{number}/task/{number}/children").read_text().split()
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        for child in map(int, children):
            with contextlib.suppress(FileNotFoundError, ProcessLookupError):
                if Path(f"/proc/{child}/cmdline").read_bytes().startswith(b"postgres:"):
                    os.kill(child, signal.SIGKILL)

    def files(self, *patterns: str) -> bytes:
        """The contents of files in its folder."""
        paths = [path for pattern in patterns for path in sorted(self.data.glob(pattern)) if path.is_file()]
        return b"\n".join(path.read_bytes() for path in paths)

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)  # a fast shutdown
            self.process.wait(timeout=60)
        shutil.rmtree(self.folder)

    def _run(self, program: str, *words: object) -> None:
        command = [*self._user, str(PROGRAMS / program), *map(str, words)]
        subprocess.run(command, check=True, capture_output=True, cwd="/")
