"""Many recordings on Dask: the package's functions run on the worker processes of a
LocalCluster (the same code runs on any Dask scheduler), converting as vqr2sec does byte
for byte, with a failure back at the client as vqr.Error."""
import numpy as np
import pytest

import vqr
from test_convert import files_of, tool

distributed = pytest.importorskip("distributed")
xr = pytest.importorskip("xarray")


def small_recordings(directory, count):
    rng = np.random.default_rng(21)
    made = []
    for i in range(count):
        values = [np.round(rng.normal(0, 10, 30 + i), 2) for _ in range(3)]
        values[i % 3][::4] = np.nan
        vqr.write(directory / f"rec{i:02}", np.datetime64("2024-01-01") + np.timedelta64(i, "h"),
                  5 + i % 4, values, names=["a", "b", "c"], code=["u2", "u4", "f4"],
                  scale=[0.01, 0.001, 1.0])
        made.append(directory / f"rec{i:02}")
    return made


def test_a_local_cluster_converts_twenty_recordings_and_reads_them(tmp_path):
    inputs = small_recordings(tmp_path, 20)
    (tmp_path / "dask").mkdir()
    (tmp_path / "tool").mkdir()
    outputs = [tmp_path / "dask" / p.name for p in inputs]
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        lengths = client.gather(client.map(vqr.to_one_second, inputs, outputs, threads=1))
        failed = client.submit(vqr.to_one_second, tmp_path / "missing", tmp_path / "out")
        with pytest.raises(vqr.Error) as raised:
            failed.result()
        # Lazy reads of the recordings, chunked, computed on the workers.
        ds = xr.open_mfdataset([str(p) + ".vqr" for p in outputs[:3]], combine="nested",
                               concat_dim="time", chunks={"time": 50})
        total = float(ds.a.sum().compute())
    expected = tool(tmp_path / "missing", tmp_path / "out")
    assert expected.stderr.strip() in str(raised.value)
    assert raised.value.status == 3
    for source, output, length in zip(inputs, outputs, lengths):
        by_tool = tmp_path / "tool" / source.name
        assert tool(source, by_tool).returncode == 0
        assert files_of(output) == files_of(by_tool), source.name
        with vqr.open(output) as f:
            assert f.length == length
    eager = sum(np.nansum(vqr.open(p).read(0)) for p in outputs[:3])
    assert total == pytest.approx(eager)
